#pragma once

#include <QRegion>

#include <functional>
#include <vector>

namespace Vorell {

// Paints a view's rows on two threads at once: the welcome's stage lays every pixel of its
// pictures itself at each frame, and at twice the pixel density one core cannot do it within a
// frame. The view is cut into bands of rows, and each thread takes the next band left, so that a
// thread kept waiting by a busy machine leaves its share to the other.
namespace RowBands {

// The region cut into bands `bandHeight` high from its top, top to bottom. Together they make
// the region, and they share no pixel.
std::vector<QRegion> bands(const QRegion& region, int bandHeight);

// Calls `paint` once for each index below `count`, on the calling thread and a helper thread,
// each taking the next index left, and returns when every call is done. With one processor to
// run on, all run here in turn. The helper runs on the processors the calling thread may use.
void paintShared(int count, const std::function<void(int index)>& paint);

}  // namespace RowBands

}  // namespace Vorell
