#pragma once

#include <functional>

namespace Vorell {

// Runs the closure once on the main thread after the given seconds, whatever thread
// asks. It also fires while a menu is open or a modal dialog runs: their loops serve
// the same timers. A delay of 0 runs it on the next turn of the main loop, after the
// event being handled. It cannot be cancelled.
void runAfterDelay(double seconds, std::function<void()> closure);

}  // namespace Vorell
