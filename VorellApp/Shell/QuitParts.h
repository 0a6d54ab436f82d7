#pragma once

#include <filesystem>
#include <functional>

namespace Vorell {

// What the quit decision asks of the parts that can hold a quit: the recording coordinator, the
// quick mark-up sheet, video exports and the editor with its leave prompt. The application
// connects the editor's and the sheet's; `nothingUnkept` answers for a part that is absent
// (recording and video exports in this build) that nothing is held and nothing needs asking.
struct QuitParts {
  using Done = std::function<void()>;
  using Answer = std::function<void(bool goOn)>;

  // A recording runs, is paused or counts down, or its area is being chosen.
  std::function<bool()> recordingHeld;
  // A selection is cancelled, a recording stopped and saved; `done` once it is idle.
  std::function<void(Done)> finishRecordingThen;

  std::function<bool()> quickMarkupOpen;
  std::function<bool()> quickMarkupHasUnsavedMarks;
  std::function<void()> quickMarkupBeginQuitReview;
  // Its own quit question; answers through `continueQuitAfterMarkup` on the delegate.
  std::function<void(Answer)> quickMarkupReviewForQuit;

  // The video exports under way.
  std::function<int()> videoExportsActive;
  // Runs the block once no export is under way (from the main loop).
  std::function<void(Done)> whenExportsIdle;
  // A cancelled quit drops what waited for the exports.
  std::function<void()> dropExportWaits;

  // The editor holds unkept changes its quit review does not cover, or a departure is pending.
  std::function<bool()> editorHoldsQuit;
  // The editor holds work the quit review did not record; a saved capture then only gets a notice.
  std::function<bool()> editorHoldsUnreviewedWork;
  std::function<bool()> editorExists;
  std::function<bool()> hasOpenLeavePrompt;
  // Brings the user to the editor's pending question.
  std::function<void()> showQuitBlocker;
  // The editor asks about unkept edits and answers whether the quit may go on.
  std::function<void(Answer)> leaveForQuit;
  std::function<void()> cancelEditorQuit;
  std::function<void(const std::filesystem::path&)> openInEditor;

  static QuitParts nothingUnkept();
};

}  // namespace Vorell
