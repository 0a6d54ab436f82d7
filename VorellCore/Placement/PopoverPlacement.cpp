#include "VorellCore/Placement/PopoverPlacement.h"

#include <algorithm>

namespace Vorell {

namespace {

// Keeps [start, start + length) inside [low, high); a span longer than the
// range starts at its low end.
double keepWithin(double start, double length, double low, double high) {
  return std::max(low, std::min(start, high - length));
}

// Along the axis the popover opens on: where it starts beside the anchor's span
// [anchorLow, anchorHigh) on the preferred side, or on the other side when only
// that one fits between low and high.
double besideAnchor(double anchorLow, double anchorHigh, double length, bool prefersHigh, double low, double high) {
  const double after = anchorHigh + popoverGap;
  const double before = anchorLow - popoverGap - length;
  const bool fitsAfter = after + length <= high;
  const bool fitsBefore = before >= low;
  if (prefersHigh) return !fitsAfter && fitsBefore ? before : after;
  return !fitsBefore && fitsAfter ? after : before;
}

}  // namespace

QPointF placePopover(const QRectF& anchor, const QSizeF& size, PopoverEdge edge, const QRectF& visible) {
  const double width = size.width();
  const double height = size.height();
  double x = anchor.center().x() - width / 2;
  double y = anchor.center().y() - height / 2;
  if (edge == PopoverEdge::minY || edge == PopoverEdge::maxY) {
    y = besideAnchor(anchor.top(), anchor.bottom(), height, edge == PopoverEdge::maxY, visible.top(), visible.bottom());
  } else {
    x = besideAnchor(anchor.left(), anchor.right(), width, edge == PopoverEdge::maxX, visible.left(), visible.right());
  }
  return {keepWithin(x, width, visible.left(), visible.right()),
          keepWithin(y, height, visible.top(), visible.bottom())};
}

}  // namespace Vorell
