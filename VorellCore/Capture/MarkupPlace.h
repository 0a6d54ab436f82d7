#pragma once

#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"

#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

namespace Vorell {

// Where a picture of the target lay on screen, in the window system's space (origin
// at the bottom-left of the first screen, y upward, points), so that a sheet over it
// covers the very pixels it shows: the target's top-left corner in the global space
// and the picture's size in points. firstScreenHeight is the height of the first
// screen (0 without screens). None when the target's display is not among the
// displays.
std::optional<QRectF> markupPlace(const CaptureTarget& target, const std::vector<Display>& displays,
                                  const QSize& picturePixels, double scale, double firstScreenHeight);

}  // namespace Vorell
