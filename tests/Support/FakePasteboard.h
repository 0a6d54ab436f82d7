/*
 * Holds one picture or one text at a time, each replacing the other. Attempts and successful
 * changes are counted separately, so a refused write raises writes but leaves count and the
 * contents alone.
 */
#pragma once

#include "VorellPlatform/Clipboard/Pasteboard.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace VorellTest {

// A clipboard that keeps what it was given and can be taken by another client.
class FakePasteboard final : public VorellPlatform::Pasteboard {
public:
  std::int64_t changeCount() const override { return count; }
  bool writeImage(const QImage& picture, double scale, const QByteArray& png) override {
    ++writes;
    if (refuses) return false;
    held = picture;
    heldScale = scale;
    heldPng = png;
    heldText.clear();
    ++count;
    return true;
  }
  bool writeText(const QString& text) override {
    ++writes;
    if (refuses) return false;
    // The scale and PNG of an earlier picture stay; only the picture itself is emptied.
    held = QImage();
    heldText = text;
    ++count;
    return true;
  }
  // Raises count but not writes, and ignores refuses: from the start, count goes from 40 to 41
  // while writes stays 0.
  void otherClientWrites(const QString& text) {
    held = QImage();
    heldText = text;
    ++count;
  }

  std::int64_t count = 40;
  int writes = 0;
  bool refuses = false;
  QImage held;
  double heldScale = 0;
  QByteArray heldPng;
  QString heldText = QStringLiteral("what the user copied");
};

}  // namespace VorellTest
