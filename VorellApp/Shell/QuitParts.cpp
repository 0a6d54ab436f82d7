/*
 * Builds a set of quit answers for a program in which nothing holds a quit back: the questions
 * come back false or zero, and the steps that report an outcome report that the quit may go on.
 */
#include "VorellApp/Shell/QuitParts.h"

#include "VorellCore/Log/Log.h"

#include <QTimer>

namespace Vorell {

QuitParts QuitParts::nothingUnkept() {
  QuitParts parts;
  parts.recordingHeld = [] { return false; };
  parts.finishRecordingThen = [](Done done) { done(); };
  parts.quickMarkupOpen = [] { return false; };
  parts.quickMarkupHasUnsavedMarks = [] { return false; };
  parts.quickMarkupBeginQuitReview = [] {};
  parts.quickMarkupReviewForQuit = [](Answer answer) { answer(true); };
  parts.videoExportsActive = [] { return 0; };
  // The block runs from the event loop after this call has returned, whereas `finishRecordingThen`
  // calls `done` before it returns.
  parts.whenExportsIdle = [](Done done) { QTimer::singleShot(0, std::move(done)); };
  parts.dropExportWaits = [] {};
  parts.editorHoldsQuit = [] { return false; };
  parts.editorHoldsUnreviewedWork = [] { return false; };
  parts.editorExists = [] { return false; };
  parts.hasOpenLeavePrompt = [] { return false; };
  parts.showQuitBlocker = [] {};
  parts.leaveForQuit = [](Answer answer) { answer(true); };
  parts.cancelEditorQuit = [] {};
  parts.openInEditor = [](const std::filesystem::path& file) {
    log("capture: " + file.filename().string() + " is not opened; no editor is connected");
  };
  return parts;
}

}  // namespace Vorell
