#pragma once

#include "VorellCore/Capture/WindowSnapshot.h"

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorell {

namespace WindowHitTester {
// A window narrower or lower than this (points) is never picked.
inline constexpr double minimumSide = 40.0;
// Open menus; picked only when menus are offered.
inline constexpr int menuLayer = 101;
}  // namespace WindowHitTester

// The first window (front to back) under the point that may be picked. Windows that
// may not be picked (other layers, transparent, too small, of the left-out process)
// do not hide the windows behind them.
std::optional<WindowSnapshot> windowUnderPoint(const std::vector<WindowSnapshot>& snapshots,
                                               std::optional<std::int32_t> excludedOwner, bool offersMenus,
                                               const QPointF& point);

}  // namespace Vorell
