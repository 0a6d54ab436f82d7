/*
 * Both functions return a frame and move nothing themselves; the first judges a window by its
 * centre, the second by its bottom edge.
 */
#include "VorellCore/Placement/WindowPlacement.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

using namespace PlaneRect;

QRectF placeWindow(bool recentre, const QRectF& frame, const QRectF& usable) {
  // The centre alone decides, so a window whose edges hang over the usable frame is neither moved
  // nor shrunk here.
  if (!recentre && contains(usable, QPointF(midX(frame), midY(frame)))) return frame;
  const double width = std::min(frame.width(), usable.width());
  const double height = std::min(frame.height(), usable.height());
  // std::round takes halves away from zero, as the whole-point rule wants.
  return QRectF(std::round(midX(usable) - width / 2), std::round(midY(usable) - height / 2), width, height);
}

QRectF keepWindowOnScreen(const QRectF& frame, const QRectF& usable) {
  if (minY(frame) >= minY(usable)) return frame;
  // With a usable frame from 0 to 800, a window 900 high gets its bottom at -100, which puts its
  // top at 800.
  const double bottom = frame.height() <= usable.height() ? minY(usable) : maxY(usable) - frame.height();
  return QRectF(frame.x(), bottom, frame.width(), frame.height());
}

}  // namespace Vorell
