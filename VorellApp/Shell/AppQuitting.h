#pragma once

#include "VorellApp/Shell/AppTerminationWaiting.h"
#include "VorellApp/Shell/QuitParts.h"
#include "VorellCore/Shell/AppTermination.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace Vorell {

class CommandParts;

// The quit of the whole application: whether a terminate request may end it now, the wait for a
// recording, a capture and the video exports to settle, the review of unkept work in the sheet
// and the editor, and what a cancelled quit gives back. Main thread only.
class AppQuitting : public QObject {
  Q_OBJECT

public:
  // The answer to a terminate request: stay, terminate now, or the answer comes later.
  enum class TerminateReply { cancel = 0, now = 1, later = 2 };
  // Where a terminate request comes from: the session (its manager's request to save before
  // logging out, or SIGTERM or SIGINT), which waits for the quit's steps, or this program.
  enum class TerminateSource { session, program };

  explicit AppQuitting(CommandParts& parts);
  ~AppQuitting() override;

  TerminateReply shouldQuit(TerminateSource source);
  // Asks and, when the answer is now, terminates.
  void terminateRequested(TerminateSource source);
  // The Quit item of the menu and of the panel.
  void requestQuit();
  void aboutToQuit();

  // The steps the quit sequence runs.
  void prepareForQuit(std::function<void()> done);
  void reviewForQuit(std::function<void(bool)> done);
  bool readyToQuit() const;
  void finishQuit(bool allow);
  void continueQuitAfterMarkup(bool goOn, std::function<void(bool)> done);
  void resumeQuitWhenSettled(std::function<void(bool)> done);
  // The immediate test: nothing needs asking or waiting for.
  bool nothingHoldsQuit() const;
  void showQuitWaiting();
  void surfaceQuitBlocker();
  // After a cancelled quit: opens each capture, or names it in a notice.
  void presentSavedCaptures(const std::vector<std::filesystem::path>& urls);
  // The capture's busy state changed: a waiting quit learns whether the capture has settled.
  void captureBusyChanged();
  // A new recording starts: its video is handled as usual, whatever a cancelled quit stopped.
  void clearRecordingStoppedForQuit();

  bool underWay() const { return termination_.underWay(); }
  AppTermination& termination() { return termination_; }
  AppTerminationWaiting& quitWaiting() { return quitWaiting_; }
  // The parts not in this build answer that nothing is unkept; tests and later parts set their own.
  QuitParts& quitParts() { return quitParts_; }
  const QuitParts& quitParts() const { return quitParts_; }
  void setQuitParts(QuitParts parts) { quitParts_ = std::move(parts); }
  // The editor centre's own quit flags, kept here until the editor centre exists.
  bool editorQuitPending() const { return editorQuitPending_; }
  bool editorPreparingToQuit() const { return editorPreparingToQuit_; }

  // What terminating now does; the application's event loop ends.
  std::function<void()> terminateApplication;
  // Told just before the application ends, so that open windows keep what the next launch needs.
  std::function<void()> onWillTerminate;
  // Captures written while a quit was under way, shown if it is cancelled.
  std::vector<std::filesystem::path> savedDuringQuit;

private:
  // The capture is idle, or only its quick mark-up sheet is open with nothing unsaved in it.
  bool captureSettled() const;
  void terminate();

  CommandParts& parts_;
  AppTermination termination_;
  AppTerminationWaiting quitWaiting_;
  QuitParts quitParts_ = QuitParts::nothingUnkept();
  bool editorQuitPending_ = false;
  bool editorPreparingToQuit_ = false;
  std::uint64_t editorQuitSequence_ = 0;
};

}  // namespace Vorell
