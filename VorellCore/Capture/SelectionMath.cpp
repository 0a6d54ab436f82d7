#include "VorellCore/Capture/SelectionMath.h"

#include "VorellCore/Capture/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

bool SelectionMath::isClick(const QPointF& pressed, const QPointF& released) {
  return std::hypot(released.x() - pressed.x(), released.y() - pressed.y()) < clickDistance;
}

QRectF snappedSelection(const QPointF& start, const QPointF& current, const QRectF& bounds, double scale) {
  const QRectF raw(std::min(start.x(), current.x()), std::min(start.y(), current.y()),
                   std::abs(current.x() - start.x()), std::abs(current.y() - start.y()));
  // A drag along one axis only still meets the bounds as a line; it has no area and
  // the snapping below keeps it at zero width or height.
  const double left = std::max(raw.left(), bounds.left());
  const double top = std::max(raw.top(), bounds.top());
  const double right = std::min(raw.left() + raw.width(), bounds.left() + bounds.width());
  const double bottom = std::min(raw.top() + raw.height(), bounds.top() + bounds.height());
  if (right < left || bottom < top) return QRectF(0, 0, 0, 0);

  const double factor = std::max(scale, 1.0);
  auto snap = [factor](double edge) { return Geometry::roundHalfAwayFromZero(edge * factor) / factor; };
  const double snappedLeft = snap(left);
  const double snappedTop = snap(top);
  return QRectF(snappedLeft, snappedTop, snap(right) - snappedLeft, snap(bottom) - snappedTop);
}

}  // namespace Vorell
