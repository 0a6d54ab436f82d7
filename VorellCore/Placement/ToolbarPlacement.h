#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Vorell {

// The origin of the quick mark-up's tool bar of `size` for a picture at `place` on a screen
// whose usable frame is `visible`: 2 points under the picture; above it when the bar would
// leave the frame at the bottom; inside the picture's bottom, 6 points up, when it would then
// leave it at the top; never closer than 8 points to either side, the right side winning for a
// bar wider than the frame. Windowing-system space, y upward.
QPointF placeToolbar(const QRectF& place, const QRectF& visible, const QSizeF& size);

}  // namespace Vorell
