/*
 * Rectangle arithmetic shared by the capture code, computed from positions and sizes alone; it
 * expects sizes that are not negative and does not normalize them.
 */
#include "VorellCore/Capture/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Vorell::Geometry {

bool contains(const QRectF& rect, const QPointF& point) {
  // With displays spanning 0 to 1920 and 1920 to 3840, x 1920 belongs to the second only.
  return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
         point.y() < rect.top() + rect.height();
}

std::optional<QRectF> intersection(const QRectF& first, const QRectF& second) {
  const double left = std::max(first.x(), second.x());
  const double top = std::max(first.y(), second.y());
  const double right = std::min(first.x() + first.width(), second.x() + second.width());
  const double bottom = std::min(first.y() + first.height(), second.y() + second.height());
  // The equal case is turned down too, so an empty input gives none and a returned overlap has
  // width and height above 0.
  if (right <= left || bottom <= top) return std::nullopt;
  return QRectF(left, top, right - left, bottom - top);
}

double overlapArea(const QRectF& first, const QRectF& second) {
  const auto overlap = intersection(first, second);
  return overlap ? overlap->width() * overlap->height() : 0.0;
}

bool sameRect(const QRectF& first, const QRectF& second) {
  return first.x() == second.x() && first.y() == second.y() && first.width() == second.width() &&
         first.height() == second.height();
}

double roundHalfAwayFromZero(double value) {
  // Gives 3 for 2.5 and -3 for -2.5, whatever the current floating-point rounding mode.
  return std::round(value);
}

}  // namespace Vorell::Geometry
