#include "VorellCore/Recording/DrawPalettePlacement.h"

#include <algorithm>

namespace Vorell {

QPointF drawPaletteOrigin(const QSizeF& palette, const QRectF& toolbar, const QRectF& visible) {
  // QRectF's top is the smaller y, which in this upward space is the bottom edge.
  const double toolbarBottom = toolbar.top();
  const double toolbarTop = toolbar.bottom();
  const double visibleTop = visible.bottom();
  double x = toolbar.center().x() - palette.width() / 2;
  double y = toolbarTop - 8;
  if (y + palette.height() > visibleTop) y = toolbarBottom - palette.height() + 8;
  x = std::max(x, visible.left() + 8);
  x = std::min(x, visible.right() - palette.width() - 8);
  return {x, y};
}

}  // namespace Vorell
