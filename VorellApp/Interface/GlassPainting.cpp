#include "Interface/GlassPainting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorell::GlassPainting {

double clampedRadius(const QSizeF& size, double radius) {
  radius = std::min(radius, size.width() / 2);
  radius = std::min(radius, size.height() / 2);
  return std::max(radius, 0.0);
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

QLinearGradient angledGradient(const QRectF& rect, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  // Qt's y grows downward, so an upward angle turns the other way.
  const QPointF direction(std::cos(radians), -std::sin(radians));
  const double halfLength = (rect.width() * std::abs(direction.x()) + rect.height() * std::abs(direction.y())) / 2;
  const QPointF centre = rect.center();
  return QLinearGradient(centre - direction * halfLength, centre + direction * halfLength);
}

}  // namespace Vorell::GlassPainting
