/*
 * Keeps typed data and plain text side by side, with a count that rises on each successful change
 * so that a reader can notice one. Writing is a clear followed by an addData for each type, and
 * refusesWrites makes both fail with nothing changed.
 */
#pragma once

#include "VorellCore/Canvas/MarksPasteboard.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace VorellTest {

// A clipboard held in memory whose writes can be made to fail.
class FakeMarksPasteboard : public Vorell::MarksPasteboard {
public:
  std::map<QString, QByteArray> contents;
  std::optional<QString> text;
  std::int64_t count = 0;
  bool refusesWrites = false;

  // Another program puts text on the clipboard.
  void putTextFromElsewhere(const QString& words) {
    // Works even while writes are refused, since that flag stands only for this program's own
    // writes.
    contents.clear();
    text = words;
    ++count;
  }

  std::int64_t changeCount() const override { return count; }
  bool clearContents() override {
    if (refusesWrites) return false;
    contents.clear();
    text.reset();
    ++count;
    return true;
  }
  bool addData(const QString& type, const QByteArray& data) override {
    if (refusesWrites) return false;
    contents[type] = data;
    // Each type added counts as a change: a clear and two types raise the count by 3.
    ++count;
    return true;
  }
  std::optional<QByteArray> data(const QString& type, std::size_t largest) const override {
    const auto found = contents.find(type);
    // Data of exactly the largest size is still returned; one byte more gives none, just like a
    // missing type.
    if (found == contents.end() || static_cast<std::size_t>(found->second.size()) > largest) return std::nullopt;
    return found->second;
  }
  std::optional<QString> string() const override { return text; }
};

}  // namespace VorellTest
