#pragma once

#include "Commands/Command.h"
#include "Keys/HotkeyCenter.h"
#include "Settings/SettingsStore.h"
#include "Shell/CommandParts.h"

#include <QObject>

#include <memory>

namespace Vorell {

// The hub of the application: owns the long-lived parts, runs the launch steps once the
// event loop has started, and turns every command into work.
class AppDelegate : public QObject {
  Q_OBJECT

public:
  enum class CaptureOperation { captureAfterDelay, grabText };

  // Makes nothing visible.
  explicit AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts = nullptr);
  ~AppDelegate() override;

  SettingsStore& settings() const { return settings_; }
  // The application's own global shortcuts; the coordinators register theirs in the same centre.
  HotkeyCenter& hotkeys() { return hotkeys_; }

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

  // Another launch asked this copy to come forward.
  void answerAnotherLaunch();

private:
  SettingsStore& settings_;
  HotkeyCenter hotkeys_;
  std::unique_ptr<CommandParts> parts_;
};

}  // namespace Vorell
