#include "VorellApp/Developer/HarnessEnd.h"

#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Developer/StaleRunDefaults.h"
#include "VorellCore/Log/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace Vorell {
namespace {

std::atomic<int> exitStatus{0};
std::atomic<bool> ended{false};

}  // namespace

void endHarnessRun(AppDelegate& delegate, const SettingsSnapshot& snapshot, int status) {
  if (ended.exchange(true)) return;
  exitStatus.store(status);
  // Frames kept after the restore would undo it.
  keepsWindowFramesFlag.store(false);
  restoreSettings(snapshot, *Defaults::standard());
  removeStaleRunDefaults();
  log("developer: the run ended with status " + std::to_string(status) + "; settings put back, quitting");
  // The watch runs off the main thread: a quit that hangs may be the main thread itself.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(hungQuitSeconds));
    std::fprintf(stderr, "vorell: the run's quit did not end the program within %d s; ending it\n", hungQuitSeconds);
    std::fflush(stderr);
    ::_exit(hungQuitStatus);
  }).detach();
  delegate.quitting().requestQuit();
}

int harnessExitStatus() {
  return exitStatus.load();
}

}  // namespace Vorell
