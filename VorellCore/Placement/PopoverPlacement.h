#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Vorell {

// The side of its anchor a popover opens on, in the anchor's own coordinates
// where y grows downward: maxY is below the anchor, minY above it. The raw
// values are those of the rectangle edges callers pass around.
enum class PopoverEdge { minX = 0, minY = 1, maxX = 2, maxY = 3 };

// The gap between the anchor and the popover's edge.
inline constexpr double popoverGap = 6;

// The top-left corner of a popover of `size` beside the anchor (both in screen
// space, y downward): centred on the anchor along the edge, `popoverGap` away
// from it on the preferred side, or on the opposite side when only that one
// fits inside the visible frame; then kept inside the frame as far as it can be.
QPointF placePopover(const QRectF& anchor, const QSizeF& size, PopoverEdge edge, const QRectF& visible);

}  // namespace Vorell
