/*
 * Positions the launcher bar from a remembered top-left corner and decides when it yields to a
 * window. What topLeft returns can be handed back to place, which subtracts the height because y
 * is the bottom edge here. Placing by corner and resizing both end in keepInside; the default spot
 * is returned unclamped.
 */
#include "VorellCore/Placement/LauncherPlacement.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>

namespace Vorell::LauncherPlacement {

using namespace PlaneRect;

QRectF keepInside(const QRectF& frame, const QRectF& usable) {
  // The upper bound cannot drop under the lower one, so a bar too large for the frame lines up
  // with its left and bottom edges.
  const double x = std::min(std::max(minX(usable), maxX(usable) - frame.width()), std::max(minX(frame), minX(usable)));
  const double y = std::min(std::max(minY(usable), maxY(usable) - frame.height()), std::max(minY(frame), minY(usable)));
  return QRectF(x, y, frame.width(), frame.height());
}

QRectF place(const std::optional<QPointF>& corner, const std::vector<QRectF>& usableFrames, const QSizeF& size,
             const QRectF& fallback) {
  if (corner) {
    for (const auto& usable : usableFrames) {
      // Containment leaves out the top and right edges, so without the extra point a corner flush
      // with the frame's top would miss its screen.
      if (contains(usable.adjusted(-1, -1, 1, 1), *corner)) {
        return keepInside(QRectF(corner->x(), corner->y() - size.height(), size.width(), size.height()), usable);
      }
    }
  }
  return QRectF(midX(fallback) - size.width() / 2, maxY(fallback) - topMargin - size.height(), size.width(),
                size.height());
}

QRectF resizeKeepingTopLeft(const QRectF& frame, const QSizeF& size, const QRectF& usable) {
  return keepInside(QRectF(minX(frame), maxY(frame) - size.height(), size.width(), size.height()), usable);
}

QPointF topLeft(const QRectF& frame) {
  return QPointF(minX(frame), maxY(frame));
}

bool shouldStepAside(bool forced, const std::optional<QRectF>& window, const QRectF& bar) {
  if (forced) return true;
  if (!window) return false;
  // A bar at most 20 high or wide shrinks to nothing here, so it steps aside only when forced.
  return intersects(*window, bar.adjusted(overlapInset, overlapInset, -overlapInset, -overlapInset));
}

}  // namespace Vorell::LauncherPlacement
