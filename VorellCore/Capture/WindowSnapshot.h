#pragma once

#include <QRectF>

#include <cstdint>

namespace Vorell {

// One on-screen window as the window list reported it when a selection started.
struct WindowSnapshot {
  std::uint32_t id = 0;
  QRectF frame;   // global space, points
  int layer = 0;  // 0 for ordinary windows, 101 for open menus
  std::int32_t ownerPID = 0;
  double alpha = 1.0;  // 0 to 1

  friend bool operator==(const WindowSnapshot& first, const WindowSnapshot& second);
};

}  // namespace Vorell
