#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace Vorell {

class FullScreenWatch;
class LauncherBar;

// Keeps the floating bar out of the way: it steps aside while an ordinary window of ours with
// the keyboard covers it or a full-screen window is on its screen, and comes back afterwards;
// a bar opened while aside folds back when an ordinary window is pressed or takes the keyboard.
// A burst of window events is decided once. Main thread only.
class BarPlacement : public QObject {
public:
  // How long a burst of window events is gathered before the bar's place is decided.
  static constexpr double settleSeconds = 0.12;

  // `madeLauncher` answers the bar once it is made, none before; `launcher` makes it when needed.
  BarPlacement(std::function<LauncherBar*()> madeLauncher, std::function<LauncherBar&()> launcher);
  ~BarPlacement() override;

  // Starts following the application's windows, the bar's moves and full-screen windows.
  void watchWindows();
  // Runs `place` a moment from now unless a run is already waiting.
  void schedule();
  // Steps the bar aside, or back, as the focused window and the bar's screen are now.
  void place();
  // Made on first use; it follows the bar's screen.
  FullScreenWatch& fullScreenWatch();

private:
  std::function<LauncherBar*()> madeLauncher_;
  std::function<LauncherBar&()> launcher_;
  std::unique_ptr<FullScreenWatch> fullScreenWatch_;
  std::unique_ptr<QObject> windowWatch_;
  bool placing_ = false;
};

}  // namespace Vorell
