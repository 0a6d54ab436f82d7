#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <ostream>

// Readable rectangles and points in test failures (found by argument lookup).
inline void PrintTo(const QRectF& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
inline void PrintTo(const QPointF& point, std::ostream* out) {
  *out << "(" << point.x() << ", " << point.y() << ")";
}
