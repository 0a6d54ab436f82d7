#pragma once

#include <atomic>

namespace Vorell {

// Copies of settings read where reading the settings file each time would be too slow;
// written at launch and whenever the settings change.
inline std::atomic<bool> concealsCapturingFlag{true};
inline std::atomic<bool> capturesOwnWindowsFlag{false};
// Whether windows keep their frames for the next launch; a developer run switches it off
// before it puts the user's settings back, so no frame written later undoes the restore.
inline std::atomic<bool> keepsWindowFramesFlag{true};

}  // namespace Vorell
