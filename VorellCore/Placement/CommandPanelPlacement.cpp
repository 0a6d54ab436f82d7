/*
 * Finds a tray icon's frame from a click, and the panel sheet's origin from an icon's frame. The
 * two work in opposite y directions, so a clicked frame has to be converted to placement space
 * before it can give the origin.
 */
#include "VorellCore/Placement/CommandPanelPlacement.h"

#include <algorithm>

namespace Vorell {

QPointF commandPanelOrigin(const QRectF& iconFrame, const QSizeF& sheetSize, const std::optional<QRectF>& usable) {
  constexpr double gap = 4;
  constexpr double outside = commandPanelGlassInset - gap;
  const double width = sheetSize.width();
  const double height = sheetSize.height();
  double x = iconFrame.center().x() - width / 2;
  // With the icon's lower edge at 1000 and a sheet 300 high, y is 740: the sheet ends at 1040 and
  // its glass, 44 lower, at 996.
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

QRectF clickedIconFrame(const QPointF& click, const QSizeF& iconSize, const QRectF& available) {
  QRectF frame(click - QPointF(iconSize.width() / 2, iconSize.height() / 2), iconSize);
  if (available.isEmpty()) return frame;
  if (click.y() < available.top()) {
    // Moves this one edge and keeps the other: an icon spanning 1 to 23, with the area starting at
    // 30, grows to span 1 to 30.
    frame.setBottom(available.top());
  } else if (click.y() >= available.bottom()) {
    frame.setTop(available.bottom());
  }
  if (click.x() < available.left()) {
    frame.setRight(available.left());
  } else if (click.x() >= available.right()) {
    frame.setLeft(available.right());
  }
  return frame;
}

}  // namespace Vorell
