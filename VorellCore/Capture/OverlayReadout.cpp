/*
 * Formats the numbers of the overlay's readout as text, in pixels.
 */
#include "VorellCore/Capture/OverlayReadout.h"

#include <cmath>

namespace Vorell::OverlayReadout {

QString pointerPosition(const QPointF& pointer, double scale) {
  // Truncating names the pixel that holds the pointer: 10.8 at scale 2 is 21.6 and gives 21, where
  // rounding would give 22.
  const auto x = static_cast<long long>(std::trunc(pointer.x() * scale));
  const auto y = static_cast<long long>(std::trunc(pointer.y() * scale));
  return QStringLiteral("%1, %2").arg(x).arg(y);
}

QString selectionSize(const PixelSize& size) {
  return QStringLiteral("%1 \u00D7 %2").arg(size.width).arg(size.height);
}

}  // namespace Vorell::OverlayReadout
