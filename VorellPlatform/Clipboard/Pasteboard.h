#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace VorellPlatform {

// The clipboard as the capture road needs it: a count that moves whenever the
// clipboard's content changes (our own writes and every other client's), and a
// picture put on it as an image.
class Pasteboard {
public:
  virtual ~Pasteboard() = default;

  virtual std::int64_t changeCount() const = 0;
  // Puts the picture on the clipboard as an image of its size in points (pixels
  // divided by the scale); `png` is the picture as Screenshot::pngData encoded it,
  // which the caller has already made for the file. The earlier content is only
  // replaced once the new one is ready: false means the clipboard still holds what
  // it held.
  virtual bool writeImage(const QImage& picture, double scale, const QByteArray& png) = 0;
  // Puts plain text on the clipboard in place of what it held, in one step; false
  // means the clipboard still holds what it held.
  virtual bool writeText(const QString& text) = 0;
};

}  // namespace VorellPlatform
