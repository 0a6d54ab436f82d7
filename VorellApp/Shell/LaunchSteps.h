#pragma once

namespace Vorell {

class AppDelegate;

// The steps the application takes once its event loop runs, in their order: a developer tool
// mode, which when it starts is the only step, the start line in the log, the settings that capturing reads without
// asking, the captures folder swept of what a killed writer left, the main menu, the tray's menu, the bar with its
// watch and its opening choice or the welcome, the global shortcuts, the editor made ahead of its first use, and last
// the developer checks. Main thread only.
class LaunchSteps {
public:
  explicit LaunchSteps(AppDelegate& delegate) : delegate_(delegate) {}

  void run();

private:
  void logStart();
  void readSettingFlags();
  void sweepLeftovers();
  void makeMenus();
  void openBar();
  // Opens the welcome the launch decided on, a moment after launching.
  void openWelcome();
  void prepareEditorAhead();

  AppDelegate& delegate_;
};

}  // namespace Vorell
