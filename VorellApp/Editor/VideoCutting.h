#pragma once

#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Video/VideoEdit.h"

#include <functional>
#include <memory>
#include <optional>

namespace VorellPlatform {
class VideoSession;
}

namespace Vorell {

// The video workbench's editing actions: take the chosen stretch out, keep only it, leave the
// sound out or put it back, put one cut back, undo, redo, revert, and step frames. Each keeps
// the playhead on the same moment of the recording and tells what happened. The actions keep no
// state of their own: the workbench hands them its session, timeline and player through the
// host. Main thread only.
class VideoCutting {
public:
  using Stretch = VideoEdit::Stretch;

  struct Host {
    std::function<std::shared_ptr<VorellPlatform::VideoSession>()> session;
    // The playhead and the chosen stretch, on the edited timeline.
    std::function<double()> position;
    std::function<void(double)> setPosition;
    std::function<std::optional<Stretch>()> selection;
    std::function<void(std::optional<Stretch>)> setSelection;
    std::function<bool()> isSaving;
    // The player shows the session on show with its current edit.
    std::function<bool()> playerUpToDate;
    // Brings the player to the current edit at a moment; false when it could not (it told why).
    std::function<bool(double)> render;
    std::function<void(HeldCapture::Standing, double)> showStanding;
    std::function<void()> refreshControls;
    std::function<void()> announceEdit;
    std::function<void()> stopFilmstrip;
    // Starts the content proof unless one is being made.
    std::function<void()> startProving;
    std::function<void()> onFolderUnavailable;
    std::function<void()> pausePlayer;
    // The workbench's check of the session on show before a frame step; false when it told why.
    std::function<bool()> checkShownSession;
    // Seeks exactly and shows the time.
    std::function<void(double)> seekExactly;
    std::function<void(const EditorNotice&)> tell;
    std::function<void()> beep;
    std::function<void()> playCaptureSound;
  };

  explicit VideoCutting(Host host);

  void cutSelection();
  void keepSelection();
  void toggleSound();
  // Each answers whether the edit changed.
  bool revert(bool makesNewEdit = false);
  bool undo(bool makesNewEdit = false);
  bool redo(bool makesNewEdit = false);
  bool restoreCut(bool makesNewEdit, std::ptrdiff_t index);
  void stepFrame(int frames);

  bool refusesEditing(bool makesNewEdit);
  void proposeStretch(bool forKeeping);
  void explainRefusedCut(std::size_t added);

private:
  enum class Change { cut, keep, sound, putBack, undo, redo, revert };
  bool edit(Change change, bool makesNewEdit, std::ptrdiff_t index = 0);
  bool refusesWhileChecking();
  void tell(std::string text, EditorNotice::Kind kind, double seconds);

  Host host_;
};

}  // namespace Vorell
