#pragma once

#include "VorellApp/Updates/GentleReminders.h"
#include "VorellApp/Updates/UpdateWatch.h"
#include "VorellApp/Updates/UpdateWindows.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

// Connects the application to the updater, with our own rules between it and the user: no
// background looks while automatic checks are off, and a scheduled update held back for a day.
class UpdateCenter {
public:
  struct Callbacks {
    std::function<void()> sayWaiting = [] {};
    std::function<void()> sayLooking = [] {};
    std::function<void()> changed = [] {};
    std::function<bool()> isCapturing = [] { return false; };
    std::function<bool()> isWelcoming = [] { return false; };
  };

  // An absent bundle, or one without a key, gives a centre without an updater. A key that
  // cannot check anything stops the updater with one error line.
  static std::unique_ptr<UpdateCenter> make(const std::optional<UpdateBundle>& bundle, Callbacks callbacks,
                                            const VorellPlatform::UpdaterMaking& making);
  // The build's own bundle.
  static UpdateBundle builtBundle();
  // Our signed updater with its windows, for the copy that runs; `relaunch` starts the installed
  // program once this copy has quit.
  static VorellPlatform::UpdaterMaking signedUpdaterMaking(
      std::function<void(const std::filesystem::path& program)> relaunch);

  std::shared_ptr<VorellPlatform::Updater> updater;
  bool started = false;
  std::shared_ptr<UpdateWatch> watch;
  std::shared_ptr<GentleReminders> reminders;
  std::shared_ptr<UpdateWindows> windows;
  std::function<void()> sayLooking;

  // Updates work: the Help pane's answer.
  bool isReady() const { return updater != nullptr && started; }
  void checkNow();

private:
  UpdateCenter() = default;
};

}  // namespace Vorell
