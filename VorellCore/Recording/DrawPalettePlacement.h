#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace Vorell {

// Where the palette of drawing on the screen goes against the recording toolbar, in the
// windowing system's space (points, y upwards): centred over the toolbar with the two panels'
// transparent margins overlapping by 8 points, below it when the screen's visible frame has no
// room above, and kept 8 points inside the visible frame sideways. The recorder reads the whole
// screen, so a palette over the recorded area would be in the video: given the area, the palette
// goes to the other side of the toolbar when that keeps it off the area and on the screen.
QPointF drawPaletteOrigin(const QSizeF& palette, const QRectF& toolbar, const QRectF& visible,
                          const std::optional<QRectF>& recorded = std::nullopt);

}  // namespace Vorell
