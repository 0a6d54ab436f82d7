/*
 * Judges by a single window, the first in the list that is on layer 0, not fully transparent, on
 * this screen and large enough, so the list must run from front to back.
 */
#include "VorellCore/Capture/FullScreen.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell::FullScreen {

bool coversScreen(const std::vector<WindowSnapshot>& snapshots, const QRectF& screenFrame) {
  for (const auto& window : snapshots) {
    if (window.layer != 0 || !(window.alpha > 0)) continue;
    if (!Geometry::intersection(window.frame, screenFrame)) continue;
    if (window.frame.width() < minimumSide || window.frame.height() < minimumSide) continue;
    const QRectF grown = window.frame.adjusted(-edgeTolerance, -edgeTolerance, edgeTolerance, edgeTolerance);
    // Returns here whether or not it covers. On a screen starting at 0, a left edge at 1 grows to
    // 0 and passes, while one at 2 fails.
    return grown.left() <= screenFrame.left() && grown.top() <= screenFrame.top() &&
           grown.right() >= screenFrame.right() && grown.bottom() >= screenFrame.bottom();
  }
  return false;
}

}  // namespace Vorell::FullScreen
