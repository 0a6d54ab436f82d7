#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Permissions/AccessibilityQuestion.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellApp/Shell/WindowsAside.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

namespace VorellPlatform {
class GlobalKeys;
}

namespace Vorell {

class FullScreenWatch;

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
  // Once per user: asks whether accessibility, which picking window parts needs, may be
  // switched on; it is switched on only when the answer is Allow. Callable from anywhere
  // on the main thread; does nothing when trusted, asked before, or window parts are off.
  void offerAccessibility();
  void setAccessibilityTrust(AccessibilityTrust trust) { accessibilityTrust_ = std::move(trust); }

  // Another launch asked this copy to come forward.
  void answerAnotherLaunch();

private:
  void accessibilityAnswered(AccessibilityQuestion::Answer answer);

  SettingsStore& settings_;
  HotkeyCenter hotkeys_;
  WindowsAside aside_;
  AccessibilityTrust accessibilityTrust_ = AccessibilityTrust::live();
  std::unique_ptr<FullScreenWatch> fullScreenWatch_;
  // Last: the parts register keys in `hotkeys_` and go before it.
  std::unique_ptr<CommandParts> parts_;
};

}  // namespace Vorell
