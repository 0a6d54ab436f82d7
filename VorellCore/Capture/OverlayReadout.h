#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QPointF>
#include <QString>

namespace Vorell::OverlayReadout {

// The pointer's pixel position: each coordinate times the scale, cut toward zero,
// as "240, 96".
QString pointerPosition(const QPointF& pointer, double scale);
// A selection's size in pixels, as "1280 × 720".
QString selectionSize(const PixelSize& size);

}  // namespace Vorell::OverlayReadout
