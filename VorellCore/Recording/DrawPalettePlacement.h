#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Vorell {

// Where the palette of drawing on the screen goes against the recording toolbar, in the
// windowing system's space (points, y upwards): centred over the toolbar with the two panels'
// transparent margins overlapping by 8 points, below it when the screen's visible frame has no
// room above, and kept 8 points inside the visible frame sideways.
QPointF drawPaletteOrigin(const QSizeF& palette, const QRectF& toolbar, const QRectF& visible);

}  // namespace Vorell
