/*
 * Tries the spot under the picture first, then above it, then inside it, and clamps sideways last,
 * whichever height was chosen.
 */
#include "VorellCore/Placement/ToolbarPlacement.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>

namespace Vorell {

namespace {

constexpr double gap = 2;
constexpr double insideBottom = 6;
constexpr double sideMargin = 8;

}  // namespace

QPointF placeToolbar(const QRectF& place, const QRectF& visible, const QSizeF& size) {
  using namespace PlaneRect;
  const double width = size.width();
  const double height = size.height();
  double x = midX(place) - width / 2;
  double y = minY(place) - height - gap;
  if (minY(visible) > y) y = maxY(place) + gap;
  // The higher of the two bottoms counts, so a picture reaching below the frame still gets its bar
  // 6 points above the frame's bottom.
  if (y + height > maxY(visible)) y = std::max(minY(visible), minY(place)) + insideBottom;
  if (x <= minX(visible) + sideMargin) x = minX(visible) + sideMargin;
  if (maxX(visible) - width - sideMargin < x) x = maxX(visible) - width - sideMargin;
  return {x, y};
}

}  // namespace Vorell
