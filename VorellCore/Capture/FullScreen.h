#pragma once

#include "VorellCore/Capture/WindowSnapshot.h"

#include <QRectF>

#include <vector>

namespace Vorell::FullScreen {

inline constexpr double minimumSide = 40.0;
inline constexpr double edgeTolerance = 1.0;

// Whether the front-most ordinary window on the screen covers all of it, give or
// take a point on each edge.
bool coversScreen(const std::vector<WindowSnapshot>& snapshots, const QRectF& screenFrame);

}  // namespace Vorell::FullScreen
