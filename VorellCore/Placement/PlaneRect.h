#pragma once

#include "VorellCore/Capture/Geometry.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace Vorell::PlaneRect {

// Edges of a rectangle in the windowing system's space, where y grows upward:
// a rectangle's y is its bottom edge and y + height its top edge.
inline double minX(const QRectF& rect) {
  return rect.x();
}
inline double maxX(const QRectF& rect) {
  return rect.x() + rect.width();
}
inline double minY(const QRectF& rect) {
  return rect.y();
}
inline double maxY(const QRectF& rect) {
  return rect.y() + rect.height();
}
inline double midX(const QRectF& rect) {
  return rect.x() + rect.width() / 2;
}
inline double midY(const QRectF& rect) {
  return rect.y() + rect.height() / 2;
}

inline bool isEmpty(const QRectF& rect) {
  return !(rect.width() > 0) || !(rect.height() > 0);
}

// The half-open rules of capture geometry hold in either orientation: the left
// and bottom edges belong to a rectangle here, the right and top edges do not,
// so a point on the line between two screens belongs to exactly one of them.
inline bool contains(const QRectF& rect, const QPointF& point) {
  return Geometry::contains(rect, point);
}

// Whether two rectangles share an area; rectangles that only touch, or an empty
// one, do not.
inline bool intersects(const QRectF& first, const QRectF& second) {
  return !isEmpty(first) && !isEmpty(second) && Geometry::intersection(first, second).has_value();
}

// The area two rectangles share; 0 when they only touch or are apart.
inline double intersectionArea(const QRectF& first, const QRectF& second) {
  return intersects(first, second) ? Geometry::overlapArea(first, second) : 0.0;
}

// Squared distance from a point to a rectangle: per axis 0 within the span,
// else the distance to the nearer edge.
inline double squaredDistance(const QRectF& rect, const QPointF& point) {
  auto along = [](double value, double low, double high) {
    if (value < low) return low - value;
    if (value > high) return value - high;
    return 0.0;
  };
  const double dx = along(point.x(), minX(rect), maxX(rect));
  const double dy = along(point.y(), minY(rect), maxY(rect));
  return dx * dx + dy * dy;
}

}  // namespace Vorell::PlaneRect
