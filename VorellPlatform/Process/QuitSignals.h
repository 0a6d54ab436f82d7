#pragma once

#include <functional>

namespace VorellPlatform {

// Turns SIGTERM and SIGINT into a call on the main loop, so that the application
// ends through its own event loop instead of being cut off. The signal handler only
// writes a byte into a pipe; the closure runs on the main thread. Call once, after
// the application object exists; a later call replaces the closure.
void watchQuitSignals(std::function<void(int signalNumber)> onSignal);

}  // namespace VorellPlatform
