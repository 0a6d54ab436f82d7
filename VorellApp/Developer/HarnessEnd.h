#pragma once

#include "VorellCore/Developer/SettingsSnapshot.h"

namespace Vorell {

class AppDelegate;

// A run whose quit has not ended the process by then is ended with this status.
inline constexpr int hungQuitSeconds = 15;
inline constexpr int hungQuitStatus = 4;
// The status of a run asked for something this build cannot do yet.
inline constexpr int notBuiltStatus = 2;

// The one end of every tool mode and check: windows stop keeping their frames, the settings go
// back to the snapshot, per-run settings are removed, and the application is asked to quit.
// When the quit hangs, a line on standard error and the process ends with hungQuitStatus.
// The first end decides the run's status; later ones do nothing.
void endHarnessRun(AppDelegate& delegate, const SettingsSnapshot& snapshot, int status = 0);

// The status the process ends with once its run has ended (0 otherwise).
int harnessExitStatus();

}  // namespace Vorell
