#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellApp/Shell/WindowsAside.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace VorellPlatform {
class GlobalKeys;
}

namespace Vorell {

class FullScreenWatch;
class LauncherBar;
class StatusMenuController;
struct MainMenuActions;

// The hub of the application: owns the long-lived parts, runs the launch steps once the
// event loop has started, and turns every command into work.
class AppDelegate : public QObject {
  Q_OBJECT

public:
  enum class CaptureOperation { captureAfterDelay, grabText };

  // One shortcut that works in every application: the action whose stored combination
  // it uses, the id it is registered under, and what a press does.
  struct GlobalShortcut {
    ShortcutAction action;
    HotkeyCenter::Identifier identifier;
    void (*handler)(AppDelegate&);
  };
  // In the order of registration and of the taken-combination warning.
  static const std::array<GlobalShortcut, 6>& globalShortcuts();

  // Whether the process may read other applications' window parts, and the one way to
  // ask; tests give their own.
  struct AccessibilityTrust {
    std::function<bool()> isTrusted;
    std::function<void()> askWithPrompt;
    static AccessibilityTrust live();
  };

  // Makes nothing visible. Without keys the session's own are used.
  explicit AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts = nullptr,
                       std::unique_ptr<VorellPlatform::GlobalKeys> keys = nullptr);
  ~AppDelegate() override;

  SettingsStore& settings() const { return settings_; }
  // The application's own global shortcuts; the coordinators register theirs in the same centre.
  HotkeyCenter& hotkeys() { return hotkeys_; }
  WindowsAside& aside() { return aside_; }
  CommandParts& parts() { return *parts_; }
  // Made on first use.
  FullScreenWatch& fullScreenWatch();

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
  void showLibrary();

  // Registers the six global shortcuts with their stored combinations and warns once
  // about the combinations another application holds.
  void registerGlobalShortcuts();
  // Takes them off while the settings window records a new combination.
  void suspendGlobalShortcuts();
  // After a shortcut was changed, reset or restored.
  void applyShortcutChange();

  // Reactions to the capture coordinator and the recording.
  void busyChanged();
  void captureMade();
  void imageSaved(const std::filesystem::path& file);
  // Once per user: asks for the accessibility that picking window parts needs.
  void offerAccessibility();
  void setAccessibilityTrust(AccessibilityTrust trust) { accessibilityTrust_ = std::move(trust); }

  // Another launch asked this copy to come forward.
  void answerAnotherLaunch();

  // After a change of interface language or glass: every part of the interface is
  // built again in place.
  void rebuildInterface();
  // After any other settings change: the cached values and the parts that show them.
  void applySettings();
  // The tray's panel and the menus ask to quit here.
  void requestQuit();
  // The seconds left of a delayed capture, or none when it stops counting.
  void countdownChanged(std::optional<int> seconds);

  // Made by the launch steps; none before.
  StatusMenuController* statusMenu() const { return statusMenu_.get(); }
  // Made on first use.
  LauncherBar& launcher();
  // Shows or puts the bar away by its setting, and tells how to bring it back.
  void flipLauncher();
  // Runs placeBar a moment from now unless a run is already waiting, so that a burst of
  // window events is decided once.
  void scheduleBarPlacement();
  // Steps the bar aside while a window of ours covers it or a full-screen window is on
  // its screen, and back afterwards.
  void placeBar();
  bool launcherIsAside() const { return launcherIsAside_; }
  static constexpr double barPlacementSeconds = 0.12;
  // What the main menu's own items do.
  MainMenuActions mainMenuActions();
  // Plays the capture sound (as far as sounds are on); tests listen instead.
  std::function<void()> playSound;

private:
  void watchWindows();

  SettingsStore& settings_;
  HotkeyCenter hotkeys_;
  WindowsAside aside_;
  AccessibilityTrust accessibilityTrust_ = AccessibilityTrust::live();
  std::unique_ptr<FullScreenWatch> fullScreenWatch_;
  std::unique_ptr<StatusMenuController> statusMenu_;
  std::unique_ptr<LauncherBar> launcher_;
  std::unique_ptr<QObject> barWatch_;
  bool barPlacing_ = false;
  bool launcherIsAside_ = false;
  // Last: the parts register keys in `hotkeys_` and go before it.
  std::unique_ptr<CommandParts> parts_;
};

}  // namespace Vorell
