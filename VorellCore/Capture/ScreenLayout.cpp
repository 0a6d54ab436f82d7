/*
 * Linear searches through a caller's display list, returning a copy of the first match, or nothing
 * when none fits or the list is empty.
 */
#include "VorellCore/Capture/ScreenLayout.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell {

std::optional<Display> ScreenLayout::displayWithID(std::uint32_t id, const std::vector<Display>& displays) {
  for (const auto& display : displays) {
    if (display.id == id) return display;
  }
  return std::nullopt;
}

std::optional<Display> ScreenLayout::displayAt(const QPointF& point, const std::vector<Display>& displays) {
  for (const auto& display : displays) {
    // Where frames overlap, the earlier display wins.
    if (Geometry::contains(display.frame, point)) return display;
  }
  return std::nullopt;
}

}  // namespace Vorell
