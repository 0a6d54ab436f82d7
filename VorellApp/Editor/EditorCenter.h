#pragma once

#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace Vorell {

class CaptureStore;
class EditorVideos;
class EditorWindowController;
class SettingsStore;

// The only way into the application's one editor window: makes the window on first need and
// keeps it for the life of the process (closing hides it), counts it among the open windows,
// and refuses every opening while a quit is under way. Main thread only.
class EditorCenter {
public:
  EditorCenter(CaptureStore& store, SettingsStore& settings, std::shared_ptr<EditorVideos> videos = nullptr);
  ~EditorCenter();
  EditorCenter(const EditorCenter&) = delete;
  EditorCenter& operator=(const EditorCenter&) = delete;

  // Opens the capture in the editor, presenting it; a failure shows the open-failure notice.
  void open(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document = nullptr);
  // Takes over quick mark-up's document; `done` tells whether the editor took it.
  void openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                       std::function<void(bool)> done);
  // Shows the capture on show again, or the most recent capture; false when there is none or
  // a quit forbids it.
  bool showEditor();
  // Makes the window on the most recent capture without showing it.
  void prepareEditor();
  void present(EditorWindowController& window);
  // Brings forward whatever the quit waits for.
  void showQuitBlocker();
  // After a change of interface language or glass: a new window in the new look takes over the
  // capture on show, its place, tool, style, zoom and scrolling.
  void rebuildForInterfaceChange();

  EditorWindowController* editor() const { return editor_.get(); }
  bool isOpen() const { return isOpen_; }

  // The quit's flags, written by the shell.
  bool quitPending = false;
  bool isPreparingToQuit = false;

  std::function<void()> onQuitWaiting;
  std::function<void()> onQuitRecovery;
  std::function<void()> onShowLibrary;
  std::function<void(const CaptureItem&)> onTrash;
  // Gives a new editor window what every ordinary window of the application has (its menu bar).
  std::function<void(EditorWindowController&)> onWindowMade;

private:
  void attach(EditorWindowController& window);
  void editorClosed();
  bool quitting() const { return quitPending || isPreparingToQuit; }

  CaptureStore& store_;
  SettingsStore& settings_;
  std::shared_ptr<EditorVideos> videos_;
  std::unique_ptr<EditorWindowController> editor_;
  bool isOpen_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vorell
