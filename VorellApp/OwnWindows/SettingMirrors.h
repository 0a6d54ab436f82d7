#pragma once

#include <atomic>

namespace Vorell {

// Copies of settings read where reading the settings file each time would be too slow;
// written at launch and whenever the settings change.
inline std::atomic<bool> concealsCapturingFlag{true};
inline std::atomic<bool> capturesOwnWindowsFlag{false};

}  // namespace Vorell
