#pragma once

#include "Shell/CommandParts.h"

#include <string>

namespace Vorell {

// The application's own parts behind the commands. None of them is in this build
// yet: nothing is under way, and every command that needs one logs which part it
// waits for.
class AppParts final : public CommandParts {
public:
  CommandState commandState() const override { return {}; }

  void captureImage(bool forcedMarkup) override;
  void captureAfterDelay() override;
  void grabText() override;
  void clearRecordingStoppedForQuit() override {}
  void recordCommand() override;
  bool showEditor() override;
  void surfaceQuitBlocker() override {}
  void runOpenPanel() override;
  void showLibrary() override;
  void openCapturesFolder() override;
  void toggleLauncher() override;
  void presentSettingsWindow() override;

  // "command: <what> is not in this build yet"
  static std::string missingLine(const std::string& what);
};

}  // namespace Vorell
