#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Permissions/AccessibilityQuestion.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/AppQuitting.h"
#include "VorellApp/Shell/AppUpdates.h"
#include "VorellApp/Shell/AppWelcome.h"
#include "VorellApp/Shell/CaptureTrashing.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellApp/Shell/GlobalShortcuts.h"
#include "VorellApp/Shell/WindowsAside.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VorellPlatform {
class GlobalKeys;
}

namespace Vorell {

class BarPlacement;
class LauncherBar;
class StatusMenuController;
struct MainMenuActions;

// The hub of the application: owns the long-lived parts, runs the launch steps (LaunchSteps)
// once the event loop has started, and turns every command into work. The quit, the moves to
// the Trash, the updates and the welcome are parts of their own (AppQuitting, CaptureTrashing,
// AppUpdates, AppWelcome).
class AppDelegate : public QObject {
  Q_OBJECT

public:
  enum class CaptureOperation { captureAfterDelay, grabText };

  // Whether the process may read other applications' window parts, the question put to
  // the user, and the switch that only an Allow may turn; tests give their own.
  struct AccessibilityTrust {
    using Answered = std::function<void(AccessibilityQuestion::Answer)>;
    std::function<bool()> isTrusted;
    // Shows the question; false, showing nothing, when it cannot be shown now.
    std::function<bool(Answered)> ask;
    // Switches accessibility on for the whole desktop; false when the session refuses.
    std::function<bool()> switchOn;
    static AccessibilityTrust live();
  };

  // Makes nothing visible. Without keys the session's own are used.
  explicit AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts = nullptr,
                       std::unique_ptr<VorellPlatform::GlobalKeys> keys = nullptr);
  ~AppDelegate() override;

  SettingsStore& settings() const { return settings_; }
  // The application's own global shortcuts; the coordinators register theirs in the same centre.
  HotkeyCenter& hotkeys() { return hotkeys_; }
  // The application's own global shortcuts, registered by the launch steps.
  GlobalShortcuts& globalShortcuts() { return globalShortcuts_; }
  WindowsAside& aside() { return aside_; }
  CommandParts& parts() { return *parts_; }
  // Keeps the bar out of the way of our windows and of full-screen windows.
  BarPlacement& barPlacement() { return *barPlacement_; }

  // The launch steps, in order, once launching has finished.
  void finishLaunching();

  // Every command from the bar, the panel, the menu and the shortcuts ends here.
  void perform(Command command);
  void runImageCapture(bool forcedMarkup);
  void runCaptureCommand(CaptureOperation operation);
  void toggleRecording();
  void openCapturesFolder();
  void chooseCaptureToOpen();
  void toggleLauncher();
  void showSettingsAt();
  void showAbout();
  void showLibrary();

  // Reactions to the capture coordinator and the recording.
  void busyChanged();
  void captureMade();
  void imageSaved(const std::filesystem::path& file);
  // A recording was saved: opened in the editor when the settings say so.
  void videoSaved(const std::filesystem::path& file);
  // A recording runs or is paused: the tray and the bar show it, and no sound of ours plays.
  void recordingChanged(bool isRecording);
  // Once per user: asks whether accessibility, which picking window parts needs, may be
  // switched on; it is switched on only when the answer is Allow. Callable from anywhere
  // on the main thread; does nothing when trusted, asked before, or window parts are off.
  void offerAccessibility();
  void setAccessibilityTrust(AccessibilityTrust trust) { accessibilityTrust_ = std::move(trust); }

  // Another launch asked this copy to come forward.
  void answerAnotherLaunch();
  // The desktop turned light or dark, or asked for more contrast: the tray icon follows.
  void followAppearance();

  // The quit: its requests, its steps and what a cancelled one gives back.
  AppQuitting& quitting() { return *quitting_; }
  const AppQuitting& quitting() const { return *quitting_; }
  // The capture coordinator's busy state changed: work ended or began, and a waiting quit
  // learns whether the capture has settled.
  void captureBusyChanged();

  // Moves captures to the Trash for the library and the editor.
  CaptureTrashing& trashing() { return *trashing_; }
  // Called after the captures folder changed and after every move to the Trash, so that the
  // library and the editor's strip show the folder as it is.
  std::function<void()> refreshCaptureLists;

  // After a change of interface language or glass: every part of the interface is
  // built again in place.
  void rebuildInterface();
  // After any other settings change: the cached values and the parts that show them.
  void applySettings();
  // The seconds left of a delayed capture, or none when it stops counting.
  void countdownChanged(std::optional<int> seconds);

  // Made by the launch steps; none before.
  StatusMenuController* statusMenu() const { return statusMenu_.get(); }
  // Made on first use.
  LauncherBar& launcher();
  // The bar when it has been made; none before.
  LauncherBar* launcherIfMade() const { return launcher_.get(); }
  // Shows or puts the bar away by its setting, and tells how to bring it back.
  void flipLauncher();
  // Whether the desktop has a tray to hold the icon now; tests give their own answer.
  std::function<bool()> hasTray;
  // Without a tray the bar is the one way in: it shows for this run, whatever the settings
  // say, until the user puts it away. Nothing happens with a tray or a bar already shown.
  void showBarAsTheWayIn();
  bool barShowsAsTheWayIn() const { return barShowsAsTheWayIn_; }
  bool launcherIsAside() const { return launcherIsAside_; }
  // The bar comes back once the capture or recording that keeps it aside has ended.
  void setLauncherIsAside(bool aside) { launcherIsAside_ = aside; }
  // What the main menu's own items do.
  MainMenuActions mainMenuActions();

  // The updates: the centre, its automatic checks and the program to start after the quit.
  AppUpdates& updates() { return *updates_; }
  // The welcome: at launch, on request, and the bar's way back after it.
  AppWelcome& welcoming() { return *welcoming_; }
  const AppWelcome& welcoming() const { return *welcoming_; }
  // The tray icon's place on screen (placement space), when the tray tells it; tests give their own.
  std::function<std::optional<QRectF>()> trayIconPlace;
  // Plays the capture sound (as far as sounds are on); tests listen instead.
  std::function<void()> playSound;

  // The launch's developer options, as the program's entry gives them (none in a shipping
  // build), and what they start: a tool mode asked first, which when it starts takes the
  // launch's place (true), and the checks offered their options last.
  std::vector<std::string> launchArguments;
  std::function<bool()> startToolMode;
  std::function<void()> offerChecks;

private:
  // The launch steps make the tray's menu.
  friend class LaunchSteps;

  // The captures store follows the folder of the settings; the lists of captures show it.
  void followCapturesFolder();
  // The parts' state with this delegate's own quit.
  CommandState commandState() const;
  void accessibilityAnswered(AccessibilityQuestion::Answer answer);

  SettingsStore& settings_;
  HotkeyCenter hotkeys_;
  GlobalShortcuts globalShortcuts_;
  WindowsAside aside_;
  AccessibilityTrust accessibilityTrust_ = AccessibilityTrust::live();
  // Made once the parts are, and let go after them.
  std::unique_ptr<AppQuitting> quitting_;
  std::unique_ptr<CaptureTrashing> trashing_;
  std::unique_ptr<StatusMenuController> statusMenu_;
  std::unique_ptr<LauncherBar> launcher_;
  bool launcherIsAside_ = false;
  // A still or text capture ran since the program was last idle.
  bool captureRan_ = false;
  bool barShowsAsTheWayIn_ = false;
  std::unique_ptr<AppWelcome> welcoming_;
  // After the bar, whose events it follows.
  std::unique_ptr<BarPlacement> barPlacement_;
  // Last: the parts register keys in `hotkeys_` and go before it.
  std::unique_ptr<CommandParts> parts_;
  // After the parts, which its callbacks ask.
  std::unique_ptr<AppUpdates> updates_;
};

}  // namespace Vorell
