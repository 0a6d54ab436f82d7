#include "VorellCore/Placement/CommandPanelPlacement.h"

#include <algorithm>

namespace Vorell {

QPointF commandPanelOrigin(const QRectF& iconFrame, const QSizeF& sheetSize, const std::optional<QRectF>& usable) {
  constexpr double gap = 4;
  constexpr double outside = commandPanelGlassInset - gap;
  const double width = sheetSize.width();
  const double height = sheetSize.height();
  double x = iconFrame.center().x() - width / 2;
  double y = iconFrame.top() - height + outside;
  if (usable) {
    x = std::max(x, usable->left() - outside);
    x = std::min(x, usable->right() - width + outside);
    // iconFrame.top() is the lower edge in a space with y upward.
    const double glassBottom = y + commandPanelGlassInset;
    if (glassBottom < usable->top()) y = iconFrame.bottom() - outside;
  }
  return {x, y};
}

}  // namespace Vorell
