#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

namespace Vorell::Geometry {

// Rectangles here are in a top-left-origin space: a rectangle holds its left and top
// edges but not its right and bottom ones, so two neighbours never share a point.
bool contains(const QRectF& rect, const QPointF& point);

// The overlap of two rectangles; none when they do not meet or only touch.
std::optional<QRectF> intersection(const QRectF& first, const QRectF& second);

// Width times height of the overlap, 0 when they do not meet.
double overlapArea(const QRectF& first, const QRectF& second);

// All four numbers equal, with no tolerance (QRectF's own comparison is fuzzy).
bool sameRect(const QRectF& first, const QRectF& second);

// Halves go away from zero, as the pictures' pixel sizes need.
double roundHalfAwayFromZero(double value);

}  // namespace Vorell::Geometry
