#pragma once

#include <QRectF>

namespace Vorell {

// The frame a window gets when it is shown on the screen whose usable frame is
// given: unchanged when it already sits there (unless `recentre`), else centred
// on a whole-point origin and shrunk to fit. Windowing-system space, y upward.
QRectF placeWindow(bool recentre, const QRectF& frame, const QRectF& usable);

}  // namespace Vorell
