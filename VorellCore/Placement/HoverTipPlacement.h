#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace Vorell {

// The origin of a hover tip panel of `size`, whose glass lies 10 points inside
// it: the glass 6 points under the anchor, or 6 points over it when it would
// leave the visible frame at the bottom, kept inside the frame across.
// Windowing-system space, y upward.
QPointF placeHoverTip(const QRectF& anchor, const QRectF& visible, const QSizeF& size);

}  // namespace Vorell
