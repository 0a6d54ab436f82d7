#pragma once

#include <QRectF>

namespace Vorell {

// The frame a window gets when it is shown on the screen whose usable frame is
// given: unchanged when it already sits there (unless `recentre`), else centred
// on a whole-point origin and shrunk to fit. Windowing-system space, y upward.
QRectF placeWindow(bool recentre, const QRectF& frame, const QRectF& usable);

// A window that grew down past the bottom of the usable frame moves up, keeping its size and
// x: its bottom on the usable bottom, or, when it is taller than the usable frame, its top on
// the usable top. Any other frame stays. Same space.
QRectF keepWindowOnScreen(const QRectF& frame, const QRectF& usable);

}  // namespace Vorell
