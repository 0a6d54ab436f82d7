/*
 * Places a hover tip under its anchor, or over it when the frame's bottom is too near.
 */
#include "VorellCore/Placement/HoverTipPlacement.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>

namespace Vorell {

using namespace PlaneRect;

QPointF placeHoverTip(const QRectF& anchor, const QRectF& visible, const QSizeF& size) {
  constexpr double margin = 10;
  constexpr double gap = 6;
  double x = midX(anchor) - size.width() / 2;
  // An anchor bottom of 500 and a height of 60 give 444, which puts the glass top at 494.
  double y = minY(anchor) - gap + margin - size.height();
  if (y + margin < minY(visible)) y = maxY(anchor) + gap - margin;
  x = std::min(std::max(x, minX(visible)), std::max(minX(visible), maxX(visible) - size.width()));
  return QPointF(x, y);
}

}  // namespace Vorell
