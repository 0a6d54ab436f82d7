#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace Vorell::LauncherPlacement {

// Gap between the top of the usable frame and the bar in its default spot.
inline constexpr double topMargin = 12;
// How far the bar is shrunk on every side before asking whether a window covers it.
inline constexpr double overlapInset = 10;

// The bar's frame when shown: hanging from the remembered top-left corner on the
// first usable frame (grown by one point) that holds it, else centred under the
// top of the fallback frame. Windowing-system space, y upward.
QRectF place(const std::optional<QPointF>& topLeft, const std::vector<QRectF>& usableFrames, const QSizeF& size,
             const QRectF& fallback);

// The bar's frame after a size change: same top-left corner, kept inside.
QRectF resizeKeepingTopLeft(const QRectF& frame, const QSizeF& size, const QRectF& usable);

// The frame moved, not resized, to lie inside the usable frame.
QRectF keepInside(const QRectF& frame, const QRectF& usable);

// The corner the bar remembers: (minX, maxY).
QPointF topLeft(const QRectF& frame);

// Whether the bar must step aside: when forced, or when the window reaches more
// than `overlapInset` into the bar's frame.
bool shouldStepAside(bool forced, const std::optional<QRectF>& window, const QRectF& bar);

}  // namespace Vorell::LauncherPlacement
