#pragma once

namespace VorellPlatform {

// Whether a compositing manager runs on the X display, so that see-through
// windows show what lies behind them. False without a display.
bool hasCompositingManager();

}  // namespace VorellPlatform
