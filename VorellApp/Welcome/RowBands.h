#pragma once

#include <QRegion>

#include <functional>

namespace Vorell {

// Paints a view's rows in two halves at once: the welcome's stage lays every pixel of its
// pictures itself at each frame, and at twice the pixel density one core cannot do it within a
// frame. The halves are bands of rows taken in turn, so that each gets about as much of the
// picture as the other wherever it lies.
namespace RowBands {

// The region cut into bands `bandHeight` high from its top, taken in turn: the first, third…
// band in the first region, the others in the second. Together they make the region, and they
// share no pixel.
std::pair<QRegion, QRegion> split(const QRegion& region, int bandHeight);

// Calls `paint` with each of two parts of the work, one on a helper thread and one on the
// calling thread, and returns when both are done. With one processor to run on, both run here
// one after the other. The helper runs on the processors the calling thread may use.
void inParallel(const std::function<void(int part)>& paint);

}  // namespace RowBands

}  // namespace Vorell
