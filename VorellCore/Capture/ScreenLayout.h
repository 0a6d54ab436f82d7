#pragma once

#include "VorellCore/Capture/Display.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace Vorell {

// All displays in the system's screen order; the first is the primary screen.
struct ScreenLayout {
  std::vector<Display> displays;

  static std::optional<Display> displayWithID(std::uint32_t id, const std::vector<Display>& displays);
  // The first display whose frame holds the point (left and top edges in, right and bottom out).
  static std::optional<Display> displayAt(const QPointF& point, const std::vector<Display>& displays);

  friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

}  // namespace Vorell
