/*
 * Chooses a side of the toolbar by the room above it, then changes sides only if that clears the
 * recorded area; x is settled first because the overlap test needs it.
 */
#include "VorellCore/Recording/DrawPalettePlacement.h"

#include <algorithm>

namespace Vorell {

QPointF drawPaletteOrigin(const QSizeF& palette, const QRectF& toolbar, const QRectF& visible,
                          const std::optional<QRectF>& recorded) {
  // QRectF's top is the smaller y, which in this upward space is the bottom edge.
  const double toolbarBottom = toolbar.top();
  const double toolbarTop = toolbar.bottom();
  double x = toolbar.center().x() - palette.width() / 2;
  x = std::max(x, visible.left() + 8);
  x = std::min(x, visible.right() - palette.width() - 8);
  const double above = toolbarTop - 8;
  // For a toolbar from 100 to 140 and a palette 50 high, above is 132 and below is 58, whose top
  // edge at 108 overlaps the toolbar by 8.
  const double below = toolbarBottom - palette.height() + 8;
  const auto fits = [&](double y) { return y + palette.height() <= visible.bottom() && y >= visible.top(); };
  const auto covers = [&](double y) { return recorded && QRectF(QPointF(x, y), palette).intersects(*recorded); };
  double y = above + palette.height() > visible.bottom() ? below : above;
  const double other = y == above ? below : above;
  // When the other side is covered too or does not fit, the first choice stands.
  if (covers(y) && fits(other) && !covers(other)) y = other;
  return {x, y};
}

}  // namespace Vorell
