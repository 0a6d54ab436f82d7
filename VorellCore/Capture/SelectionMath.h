#pragma once

#include <QPointF>
#include <QRectF>

namespace Vorell {

namespace SelectionMath {
// A press and a release closer together than this (points) make a click.
inline constexpr double clickDistance = 3.0;

bool isClick(const QPointF& pressed, const QPointF& released);
}  // namespace SelectionMath

// The rectangle spanned by a drag, cut to the display's bounds, with each edge on a
// pixel boundary of the display; the zero rectangle when nothing of it is left.
QRectF snappedSelection(const QPointF& start, const QPointF& current, const QRectF& bounds, double scale);

}  // namespace Vorell
