/*
 * Moves rectangles between the global space and a display's own by shifting them by the frame's
 * top-left corner, and turns points into pixels with the display's scale.
 */
#include "VorellCore/Capture/Display.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell {

using Geometry::roundHalfAwayFromZero;

QRectF Display::localRect(const QRectF& global) const {
  return global.translated(-frame.topLeft());
}

QRectF Display::globalRect(const QRectF& local) const {
  return local.translated(frame.topLeft());
}

QRectF Display::pixelRect(const QRectF& local) const {
  // Width and height are rounded by themselves, not taken from rounded edges, so they agree with
  // pixelSize wherever the rectangle lies: at scale 1.5 a width of 3 is 4.5, giving 5.
  return QRectF(roundHalfAwayFromZero(local.x() * scale), roundHalfAwayFromZero(local.y() * scale),
                roundHalfAwayFromZero(local.width() * scale), roundHalfAwayFromZero(local.height() * scale));
}

PixelSize Display::pixelSize(const QRectF& rect) const {
  return PixelSize{static_cast<std::int64_t>(roundHalfAwayFromZero(rect.width() * scale)),
                   static_cast<std::int64_t>(roundHalfAwayFromZero(rect.height() * scale))};
}

bool operator==(const Display& first, const Display& second) {
  return first.id == second.id && Geometry::sameRect(first.frame, second.frame) && first.scale == second.scale;
}

}  // namespace Vorell
