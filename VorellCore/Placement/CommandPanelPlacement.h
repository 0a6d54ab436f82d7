#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace Vorell {

// Where the command panel's sheet goes under the tray icon, in placement space
// (y upward). The glass lies `glassInset` points inside the sheet; its top edge comes
// 4 points under the icon, centred on it. A screen keeps the glass 4 points from its
// usable frame's left and right edges (the right edge wins when both cannot hold).
// A tray at the bottom of a screen would put the panel below it: the panel then opens
// above the icon, its glass 4 points over it.
QPointF commandPanelOrigin(const QRectF& iconFrame, const QSizeF& sheetSize, const std::optional<QRectF>& usable);

inline constexpr double commandPanelGlassInset = 44;

// The frame of a tray icon that only the click on it tells (a StatusNotifierItem host gives
// no geometry), in global screen coordinates (y downward): the icon's size around the click.
// A click outside the screen's available area was on the host's own panel, so the frame
// stretches from the click to the area's edge and the panel opens beside the host's panel,
// not over it.
QRectF clickedIconFrame(const QPointF& click, const QSizeF& iconSize, const QRectF& available);

}  // namespace Vorell
