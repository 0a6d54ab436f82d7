#pragma once

#include "VorellApp/Shell/CommandParts.h"

#include <memory>
#include <string>

namespace Vorell {

class AppDelegate;
class CaptureCoordinator;
class CaptureStore;
class EditorCenter;
class LibraryWindowController;
class RecordingCoordinator;
class SettingsWindowController;

// The application's own parts behind the commands. Each is made on first use (the
// capture coordinator on the first capture) and reports to the delegate.
class AppParts final : public CommandParts {
public:
  explicit AppParts(AppDelegate& delegate);
  ~AppParts() override;

  CommandState commandState() const override;

  void captureImage(bool forcedMarkup) override;
  void captureAfterDelay() override;
  void grabText() override;
  void clearRecordingStoppedForQuit() override;
  void recordCommand() override;
  bool showEditor() override;
  void surfaceQuitBlocker() override {}
  void runOpenPanel() override;
  void showLibrary() override;
  void openCapturesFolder() override;
  void toggleLauncher() override;
  void presentSettingsWindow(bool onHelpPane) override;
  void beginQuitting() override;
  void resumeAfterQuitCancelled(const std::function<void(const std::filesystem::path&)>& opener) override;

  // The captures folder of the settings, made on first use.
  CaptureStore& store() override;
  void openCapture(const std::filesystem::path& file) override;
  void prepareEditor() override;
  void rebuildEditor() override;
  void rebuildSettingsWindow() override;
  void rebuildLibrary() override;
  void refreshSettingsPane() override;
  void letEditorGo(const std::filesystem::path& file, Removal removal,
                   std::function<void(const EditorRemovalEnd&)> done) override;
  // Made on first use, with its reports wired to the delegate.
  CaptureCoordinator& coordinator();
  // Made on the first record command; its activity counts as work under way.
  RecordingCoordinator& recording();
  // The one editor window's centre, made on first use.
  EditorCenter& editors();
  bool hasEditors() const { return editors_ != nullptr; }
  // The library window's controller, made on first use; it lists again whenever the captures
  // may have changed.
  LibraryWindowController& library();
  // The one settings window's controller, made on first use with the delegate's reactions.
  SettingsWindowController& settingsWindow();

private:
  // The quit asks the editor centre what it holds and lets it ask the user.
  void connectQuitting(EditorCenter& center);
  AppDelegate& delegate_;
  std::unique_ptr<CaptureStore> store_;
  std::unique_ptr<CaptureCoordinator> coordinator_;
  std::unique_ptr<RecordingCoordinator> recording_;
  std::unique_ptr<EditorCenter> editors_;
  std::unique_ptr<SettingsWindowController> settingsWindow_;
  std::unique_ptr<LibraryWindowController> library_;
};

}  // namespace Vorell
