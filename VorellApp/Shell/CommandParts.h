#pragma once

#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellCore/Commands/CommandRefusal.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace Vorell {

class CaptureStore;

// What the delegate's commands reach: the coordinators, the editor centre, the
// library, the bar and the settings window. Each part of the application arrives
// with its own work; until then its entry here logs that it is missing and does
// nothing (see `AppParts`).
class CommandParts {
public:
  virtual ~CommandParts() = default;

  // The quit sequence, the recording coordinator and the capture coordinator as they stand.
  virtual CommandState commandState() const = 0;

  virtual void captureImage(bool forcedMarkup) = 0;
  virtual void captureAfterDelay() = 0;
  virtual void grabText() = 0;
  // Lets a video from a new recording be handled as usual after a cancelled quit.
  virtual void clearRecordingStoppedForQuit() = 0;
  // Stops a running or paused recording, else starts choosing the area of a new one.
  virtual void recordCommand() = 0;
  // Brings the editor forward; false when it has nothing to show or a quit is under way.
  virtual bool showEditor() = 0;
  // Brings the user to what a quit under way waits for.
  virtual void surfaceQuitBlocker() = 0;
  // The open panel for captures, starting in the captures folder.
  virtual void runOpenPanel() = 0;
  virtual void showLibrary() = 0;
  virtual void openCapturesFolder() = 0;
  virtual void toggleLauncher() = 0;
  // On the help pane, which tells the version, or on the pane the window keeps.
  virtual void presentSettingsWindow(bool onHelpPane) = 0;

  // A quit began: no capture starts, an open selection ends without a result, and pictures
  // already on their way are written but not followed up.
  virtual void beginQuitting() {}
  // The quit was cancelled: the captures held back are followed up, each opened through `opener`.
  virtual void resumeAfterQuitCancelled(const std::function<void(const std::filesystem::path&)>& opener) {
    (void)opener;
  }
  // The captures folder the tray lists its recent captures from.
  virtual CaptureStore& store() = 0;
  // Opens a chosen capture in the editor.
  virtual void openCapture(const std::filesystem::path& file) = 0;
  // Makes the editor window for the most recent capture ahead of its first use, unshown.
  virtual void prepareEditor() {}
  // The interface language or glass changed: the editor window is made anew.
  virtual void rebuildEditor() {}
  // The same for the settings window, on its pane and at its corner when it is open.
  virtual void rebuildSettingsWindow() {}
  // A setting changed outside the settings window: the pane on show follows it, when there is one.
  virtual void refreshSettingsPane() {}
  // The library window anew in the current language and look, when it is open.
  virtual void rebuildLibrary() {}
  // The editor lets the capture go before it is moved to the Trash, asking about unkept edits
  // first; `removal` moves it and tells why it could not, and `done` how it came out. Without
  // an editor it runs at once.
  using Removal = std::function<std::optional<TrashError>()>;
  virtual void letEditorGo(const std::filesystem::path& file, Removal removal,
                           std::function<void(const EditorRemovalEnd&)> done) {
    (void)file;
    auto failure = removal();
    done(failure ? EditorRemovalEnd{EditorRemovalEnd::Case::failed, std::move(failure)}
                 : EditorRemovalEnd{EditorRemovalEnd::Case::moved, std::nullopt});
  }
};

}  // namespace Vorell
