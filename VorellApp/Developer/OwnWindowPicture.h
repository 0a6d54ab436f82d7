#pragma once

#include <QImage>
#include <QRectF>

#include <filesystem>
#include <string>
#include <variant>

class QScreen;

namespace Vorell {

// Why a picture of our own windows could not be had or kept.
struct OwnWindowPictureFailure {
  enum class Kind { displayNotFound, encodingFailed, cannotWrite };
  Kind kind = Kind::displayNotFound;
  // The system's error number of a failed write.
  int errorNumber = 0;
  // In the interface language of the moment; the system's words for a write.
  std::string description() const;
  friend bool operator==(const OwnWindowPictureFailure&, const OwnWindowPictureFailure&) = default;
};

// A picture of an area of one screen with only this program's visible windows in it, each from
// its own rendering, back to front, with its alpha, at the screen's pixel density: no pointer,
// no other program and no window manager's frame, with or without a compositing manager. The
// area is in points with the origin at the primary screen's bottom-left corner, y growing
// upwards; the picture is its size times the screen's pixels a point, each cut to a whole
// number. Only on the main thread.
std::variant<QImage, OwnWindowPictureFailure> pictureOfScreenRect(const QRectF& area, const QScreen* screen);
// The same written as a PNG at the path, replacing what is there; no file on failure.
std::variant<std::monostate, OwnWindowPictureFailure> pictureOfScreenRectAsync(const QScreen* screen,
                                                                               const QRectF& area,
                                                                               const std::filesystem::path& file);

}  // namespace Vorell
