/*
 * Picks the window at a point by walking the snapshots in the order given and returning a copy of
 * the first that passes each filter and whose frame contains the point.
 */
#include "VorellCore/Capture/WindowHitTester.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell {

std::optional<WindowSnapshot> windowUnderPoint(const std::vector<WindowSnapshot>& snapshots,
                                               std::optional<std::int32_t> excludedOwner, bool offersMenus,
                                               const QPointF& point) {
  for (const auto& window : snapshots) {
    const bool layerAllowed = window.layer == 0 || (offersMenus && window.layer == WindowHitTester::menuLayer);
    // Written as a negated test, so an alpha that is NaN is skipped too.
    if (!layerAllowed || !(window.alpha > 0)) continue;
    if (excludedOwner && window.ownerPID == *excludedOwner) continue;
    if (window.frame.width() < WindowHitTester::minimumSide || window.frame.height() < WindowHitTester::minimumSide) {
      continue;
    }
    if (Geometry::contains(window.frame, point)) return window;
  }
  return std::nullopt;
}

}  // namespace Vorell
