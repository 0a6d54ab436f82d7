#include "Placement/PopoverPlacement.h"

#include <algorithm>

namespace Vorell {

namespace {

// Keeps [start, start + length) inside [low, high); a span longer than the
// range starts at its low end.
double keepWithin(double start, double length, double low, double high) {
  return std::max(low, std::min(start, high - length));
}

}  // namespace

QPointF placePopover(const QRectF& anchor, const QSizeF& size, PopoverEdge edge, const QRectF& visible) {
  const double width = size.width();
  const double height = size.height();
  const bool vertical = edge == PopoverEdge::minY || edge == PopoverEdge::maxY;

  if (vertical) {
    const double below = anchor.bottom() + popoverGap;
    const double above = anchor.top() - popoverGap - height;
    const bool fitsBelow = below + height <= visible.bottom();
    const bool fitsAbove = above >= visible.top();
    double y = edge == PopoverEdge::maxY ? below : above;
    if (edge == PopoverEdge::maxY && !fitsBelow && fitsAbove) y = above;
    if (edge == PopoverEdge::minY && !fitsAbove && fitsBelow) y = below;
    const double x = anchor.center().x() - width / 2;
    return {keepWithin(x, width, visible.left(), visible.right()),
            keepWithin(y, height, visible.top(), visible.bottom())};
  }

  const double after = anchor.right() + popoverGap;
  const double before = anchor.left() - popoverGap - width;
  const bool fitsAfter = after + width <= visible.right();
  const bool fitsBefore = before >= visible.left();
  double x = edge == PopoverEdge::maxX ? after : before;
  if (edge == PopoverEdge::maxX && !fitsAfter && fitsBefore) x = before;
  if (edge == PopoverEdge::minX && !fitsBefore && fitsAfter) x = after;
  const double y = anchor.center().y() - height / 2;
  return {keepWithin(x, width, visible.left(), visible.right()),
          keepWithin(y, height, visible.top(), visible.bottom())};
}

}  // namespace Vorell
