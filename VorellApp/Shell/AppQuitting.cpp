/*
 * Decides whether the program may end now and, when something holds it, takes the quit through its
 * steps. A request is queued, comes back through shouldQuit, and either ends the program or begins
 * a wait in AppTermination. During the wait the recording is finished, the mark-up sheet reviewed,
 * the capture settled, the exports awaited and the editor asked to leave, in that order.
 * finishQuit receives the outcome and ends the program or gives everything back. What holds the
 * quit is asked through the functions of QuitParts.
 */
#include "VorellApp/Shell/AppQuitting.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <utility>

namespace Vorell {

AppQuitting::AppQuitting(CommandParts& parts)
    : parts_(parts), termination_([](std::function<void()> block) {
        // The next turn of the main loop, also while a menu or a modal dialog runs its own.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(block));
      }) {
  terminateApplication = [] { QCoreApplication::quit(); };
  quitParts_.openInEditor = [this](const std::filesystem::path& file) { parts_.openCapture(file); };
}

AppQuitting::~AppQuitting() = default;

void AppQuitting::terminate() {
  if (onWillTerminate) onWillTerminate();
  terminateApplication();
}

// Settled means no capture is busy, or the only thing open is a sheet without unsaved marks. A
// busy capture with no sheet is therefore not settled, and neither is one whose sheet has unsaved
// marks.
bool AppQuitting::captureSettled() const {
  return !parts_.commandState().captureBusy ||
         (quitParts_.quickMarkupOpen() && !quitParts_.quickMarkupHasUnsavedMarks());
}

// Answers now when nothing holds the quit, later when a wait is running or begins here, and cancel
// when the request has only been queued. A queued request comes back through terminateRequested. A
// second request during a wait or a queue starts nothing new and only brings forward what the quit
// is waiting for.
AppQuitting::TerminateReply AppQuitting::shouldQuit(TerminateSource source) {
  if (termination_.waiting) {
    surfaceQuitBlocker();
    return TerminateReply::later;
  }
  if (nothingHoldsQuit()) return TerminateReply::now;
  QPointer<AppQuitting> self(this);
  if (termination_.enteringFromRunLoop || source == TerminateSource::session) {
    termination_.beginWaiting(
        [self](bool allow) {
          if (self) self->finishQuit(allow);
        },
        [self](std::function<void()> done) {
          if (self) {
            self->prepareForQuit(std::move(done));
          } else {
            done();
          }
        },
        [self](std::function<void(bool)> done) {
          // If this object has gone, the review is answered with false, so a quit nobody can
          // review is not allowed.
          if (self) {
            self->reviewForQuit(std::move(done));
          } else {
            done(false);
          }
        },
        [self] { return self && self->readyToQuit(); });
    return TerminateReply::later;
  }
  if (termination_.queued) {
    surfaceQuitBlocker();
    return TerminateReply::cancel;
  }
  termination_.queueTerminate(nullptr, [self] {
    if (self) self->terminateRequested(TerminateSource::program);
  });
  return TerminateReply::cancel;
}

void AppQuitting::terminateRequested(TerminateSource source) {
  if (shouldQuit(source) == TerminateReply::now) terminate();
}

void AppQuitting::requestQuit() {
  if (underWay()) {
    surfaceQuitBlocker();
    return;
  }
  QPointer<AppQuitting> self(this);
  termination_.queueTerminate(nullptr, [self] {
    if (self) self->terminateRequested(TerminateSource::program);
  });
}

void AppQuitting::aboutToQuit() {
  // The rehearsal suite of the developer options is not in this build; nothing else to clean.
}

// Stricter than readyToQuit: a busy capture holds the quit here even when its sheet has nothing
// unsaved. Such a quit goes through the waiting steps, where the sheet can be reviewed, instead of
// ending at once.
bool AppQuitting::nothingHoldsQuit() const {
  if (quitParts_.recordingHeld()) return false;
  if (parts_.commandState().captureBusy) return false;
  if (quitParts_.quickMarkupOpen() && quitParts_.quickMarkupHasUnsavedMarks()) return false;
  if (quitParts_.videoExportsActive() != 0) return false;
  return !quitParts_.editorHoldsQuit();
}

bool AppQuitting::readyToQuit() const {
  if (quitParts_.recordingHeld()) return false;
  // A capture whose quick mark-up sheet holds nothing unsaved lets the quit go on.
  const bool markupOpen = quitParts_.quickMarkupOpen();
  const bool unsavedMarks = markupOpen && quitParts_.quickMarkupHasUnsavedMarks();
  if (parts_.commandState().captureBusy && (!markupOpen || unsavedMarks)) return false;
  if (unsavedMarks) return false;
  if (quitParts_.videoExportsActive() != 0) return false;
  return !quitParts_.editorHoldsQuit();
}

void AppQuitting::prepareForQuit(std::function<void()> done) {
  editorQuitPending_ = true;
  parts_.beginQuitting();
  if (quitParts_.quickMarkupOpen()) quitParts_.quickMarkupBeginQuitReview();
  AppTermination* termination = &termination_;
  QPointer<AppQuitting> self(this);
  quitWaiting_.onCancel = [self, termination] {
    if (self) termination->cancel();
  };
  showQuitWaiting();
  // Read before finishRecordingThen, since afterwards the recording may no longer be held and the
  // flag would miss that this quit stopped it.
  termination_.recordingStoppedForQuit = quitParts_.recordingHeld();
  quitParts_.finishRecordingThen(std::move(done));
}

// Also closes the window when the recording, the capture and the exports are all done, so it can
// be called again after any change.
void AppQuitting::showQuitWaiting() {
  if (!quitParts_.recordingHeld() && captureSettled() && quitParts_.videoExportsActive() == 0) {
    quitWaiting_.close();
    return;
  }
  QPointer<AppQuitting> self(this);
  quitWaiting_.show(
      quitParts_.hasOpenLeavePrompt() ? AppTerminationWaiting::Reason::question : AppTerminationWaiting::Reason::work,
      [self] {
        if (self) self->quitParts_.showQuitBlocker();
      });
}

void AppQuitting::reviewForQuit(std::function<void(bool)> done) {
  if (quitParts_.quickMarkupOpen()) {
    QPointer<AppQuitting> self(this);
    quitParts_.quickMarkupReviewForQuit([self, done](bool goOn) {
      if (self) {
        self->continueQuitAfterMarkup(goOn, done);
      } else {
        done(false);
      }
    });
    return;
  }
  continueQuitAfterMarkup(true, std::move(done));
}

void AppQuitting::continueQuitAfterMarkup(bool goOn, std::function<void(bool)> done) {
  if (!goOn) {
    done(false);
    return;
  }
  const bool settled = captureSettled();
  // The sheet's answer can arrive after the wait has ended. Nothing is parked or asked then, and
  // done is not called.
  if (!termination_.waiting) return;
  if (!settled) {
    QPointer<AppQuitting> self(this);
    // Continues once captureBusyChanged reports the capture as settled.
    termination_.parkUntilReady([self, done] {
      if (self) self->resumeQuitWhenSettled(done);
    });
    return;
  }
  resumeQuitWhenSettled(std::move(done));
}

void AppQuitting::resumeQuitWhenSettled(std::function<void(bool)> done) {
  // The editor is already being asked, so a second pass only brings its question forward and
  // leaves the answer to the first.
  if (editorPreparingToQuit_) {
    quitParts_.showQuitBlocker();
    return;
  }
  editorPreparingToQuit_ = true;
  editorQuitPending_ = true;
  // Marks this run of the quit. If it takes number 1 and is cancelled, finishQuit raises the count
  // to 2, and an export wait ending late with number 1 no longer asks the editor to leave.
  const std::uint64_t sequence = ++editorQuitSequence_;
  showQuitWaiting();
  QPointer<AppQuitting> self(this);
  quitParts_.whenExportsIdle([self, sequence, done] {
    if (!self || self->editorQuitSequence_ != sequence) return;
    self->quitParts_.leaveForQuit([self, sequence, done](bool goOn) {
      if (self && self->editorQuitSequence_ == sequence) self->editorPreparingToQuit_ = false;
      done(goOn);
    });
  });
}

void AppQuitting::finishQuit(bool allow) {
  quitWaiting_.close();
  if (allow) {
    terminate();
    return;
  }
  // A cancelled quit takes back its waits and flags before the editor and the parts resume, so
  // that they do not find a quit still pending.
  quitParts_.dropExportWaits();
  editorQuitPending_ = false;
  editorPreparingToQuit_ = false;
  ++editorQuitSequence_;
  quitParts_.cancelEditorQuit();
  QPointer<AppQuitting> self(this);
  parts_.resumeAfterQuitCancelled([self](const std::filesystem::path& url) {
    if (self) self->presentSavedCaptures({url});
  });
  // The list is emptied before it is shown, so a later cancelled quit does not present the same
  // captures again.
  presentSavedCaptures(std::exchange(savedDuringQuit, {}));
}

// An open question in the editor comes before the waiting window, which is closed to make way for
// it. With neither on screen, the editor centre is asked to show what blocks the quit.
void AppQuitting::surfaceQuitBlocker() {
  if (quitParts_.hasOpenLeavePrompt()) {
    quitWaiting_.close();
    quitParts_.showQuitBlocker();
    return;
  }
  if (quitWaiting_.isShown()) {
    if (quitWaiting_.reason() == AppTerminationWaiting::Reason::question && quitWaiting_.surfaceQuestion()) {
      quitWaiting_.surfaceQuestion()();
    } else if (quitWaiting_.interaction.present) {
      quitWaiting_.interaction.present(quitWaiting_.window());
    }
    return;
  }
  quitParts_.showQuitBlocker();
}

void AppQuitting::presentSavedCaptures(const std::vector<std::filesystem::path>& urls) {
  for (const auto& url : urls) {
    // Asked again for each file, since opening one can change what the editor holds.
    if (quitParts_.editorExists() && quitParts_.editorHoldsUnreviewedWork()) {
      // Work the user has not reviewed is not disturbed; the capture is only named.
      const QString name = QString::fromStdString(url.filename().string());
      showNotice(phrase(QStringLiteral("已存到擷取資料夾：") + name,
                        QStringLiteral("Saved to the captures folder: ") + name, currentInterfaceLanguage()),
                 NoticeKind::info, MessagePlace::bottom(), 3);
      continue;
    }
    quitParts_.openInEditor(url);
  }
}

// Passes on the settled state, not the plain busy state: a sheet with nothing unsaved lets a
// parked quit continue although the capture still counts as busy.
void AppQuitting::captureBusyChanged() {
  termination_.readinessChanged(captureSettled());
}

void AppQuitting::clearRecordingStoppedForQuit() {
  termination_.recordingStoppedForQuit = false;
}

}  // namespace Vorell
