/*
 * Carries a save of the edited video from the checks made at the press, through staging, export
 * and publishing, to the notice that ends it. savePressed and saveCopy each fill a Work and hand
 * it to run, which alternates between a worker for the disk steps and the main thread for the
 * session and the host. Work is shared by the steps and keeps the session, the ticket and the
 * paths alive between them, while the weak alive_ flag tells a main-thread step whether this
 * object still exists. The saving flag and the ticket are taken before run starts and given back
 * in fail, completeSave or finishSaving. A failed step discards the staging folder before the
 * failure is told.
 */
#include "VorellApp/Editor/VideoSaving.h"

#include "VorellApp/Interface/FilePanel.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Files/FileStamp.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoCutRules.h"
#include "VorellCore/Video/VideoSaveNames.h"
#include "VorellPlatform/Media/PublishedExport.h"
#include "VorellPlatform/Media/VideoExportStaging.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QFileDialog>
#include <QPointer>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

namespace Vorell {

using Standing = HeldCapture::Standing;
using VorellPlatform::PublishedExport;
using VorellPlatform::VideoExportStaging;
using VorellPlatform::VideoSession;
using VorellPlatform::SessionWork::onMain;
using VorellPlatform::SessionWork::onWorker;
namespace fs = std::filesystem;

// Why a save failed: a refused destination, a session no longer as held, or a text.
struct VideoSaving::Failure {
  // Each failure made below fills just one of the three. description and fail look at the refusal
  // first, then the error, then the text.
  std::optional<CaptureDestination::Refusal> refusal;
  std::optional<EditorError> error;
  std::string text;

  std::string description() const {
    if (refusal) return saveRefusalMessage(*refusal);
    if (error) return error->errorDescription();
    return text;
  }
  // The standing a session error stands for, when it is one the workbench reacts to itself.
  std::optional<Standing> standing() const {
    if (!error) return std::nullopt;
    switch (error->kind()) {
      case EditorError::Case::changedElsewhere:
        return Standing::changedElsewhere;
      case EditorError::Case::inConflict:
        return Standing::inConflict;
      case EditorError::Case::temporarilyUnavailable:
        return Standing::temporarilyUnavailable;
      // Other session errors have no standing, so fail tells them as a plain failure notice.
      default:
        return std::nullopt;
    }
  }
};

// What one save carries from step to step.
struct VideoSaving::Work {
  // Begun before run and finished as the last step of each ending.
  std::shared_ptr<VideoExportStaging::Activity::Ticket> ticket;
  Session session;
  fs::path destination;
  std::function<void(const fs::path&)> completion;
  std::function<void(bool)> copyCompletion;
  // A copy for the quit review: no wait for the proof, no notice of success, the cuts stay.
  bool isCopy = false;
  // The edit and the source state when the save began. requireUnchanged compares both after the
  // export, so a movie made from an edit that has changed since is not published.
  VideoEdit startingEdit;
  std::optional<CaptureSourceState> startingState;
  HeldCaptureFiles files;
  // Where editsNow found the original at the start. The refusal checks keep comparing with this
  // place as well as with the places found later.
  fs::path original;
  // The destination's folder with links resolved, set before staging and compared again just
  // before publishing.
  fs::path resolvedFolder;
  fs::path resolvedDestination;
  // Null until the folder is made, and null again once it is discarded. The failure handler in run
  // reads this to tell whether anything on disk has to go first.
  std::unique_ptr<VideoExportStaging> staging;
  // Set on the worker once publishing succeeded, then read on the main thread.
  std::optional<PublishedExport> published;

  explicit Work(const HeldCaptureFiles& held) : files(held) {}
};

namespace {

std::string couldNotBeSaved(const std::string& why) {
  return phrased("影片無法儲存：" + why, "The video could not be saved: " + why);
}

std::string savingText() {
  return phrased("正在儲存影片…", "Saving the video…");
}

std::string overOriginalText() {
  return phrased("影片不能存在原始檔上；請換一個名稱",
                 "The video cannot be saved over the original; choose another name");
}

// The folder with every link resolved, or the error number.
std::variant<fs::path, int> resolvedFolderURL(const fs::path& folder) {
  // realpath would resolve a relative folder against the process's working directory, so only
  // absolute ones are taken.
  if (folder.empty() || !folder.is_absolute()) return EINVAL;
  char resolved[PATH_MAX];
  // errno is cleared first, so a leftover value cannot pass for the reason of this failure. The
  // fallback to EINVAL keeps the returned number from ever being 0.
  errno = 0;
  if (!realpath(folder.c_str(), resolved)) return errno != 0 ? errno : EINVAL;
  return fs::path(resolved);
}

fs::path whereNow(const HeldCaptureFiles& files) {
  return files.currentURL().value_or(files.opened());
}

// Differs from whereNow in what it asks: the edits place that locate finds, against currentURL
// there. Both fall back to the place the capture was opened from.
fs::path editsNow(const HeldCaptureFiles& files) {
  if (const auto found = files.locate()) return found->edits;
  return files.opened();
}

std::string errnoText(int code) {
  return std::strerror(code);
}

}  // namespace

// alive_ holds the one strong reference to the flag, and the pending steps hold weak ones. They
// expire when this object is destroyed; the bool itself is never read.
VideoSaving::VideoSaving(Host host, Hooks hooks)
    : host_(std::move(host)), hooks_(std::move(hooks)), alive_(std::make_shared<bool>(true)) {}

VideoSaving::~VideoSaving() = default;

// Both the export and the publishing take their calls from here, so one hook replaces the file
// calls of the two.
const TransactionCalls& VideoSaving::fileCalls() const {
  return hooks_.fileCalls ? *hooks_.fileCalls : TransactionCalls::system();
}

void VideoSaving::tell(std::string text, EditorNotice::Kind kind, double seconds) {
  if (host_.tell) host_.tell(EditorNotice{std::move(text), kind, seconds});
}

// An unedited video is saved only when a destination is given; without one the call does nothing.
// The checks run from the cheapest to those that need the files, and nothing is changed in the
// host's saving state until all have passed.
void VideoSaving::savePressed(std::optional<fs::path> destination, std::function<void(const fs::path&)> completion) {
  const auto session = host_.session();
  if (!session || !session->hasPicture() || host_.isSaving()) return;
  if (session->currentEdit().isOriginal() && !destination) return;
  // The host has already told the reason when this is false, so no second notice is given.
  if (host_.checkShownSession && !host_.checkShownSession()) return;
  // The original is recognised in two ways. The normalised paths match when only the spelling
  // differs, as /v/a/../clip.mp4 and /v/clip.mp4 do; the identity check covers a destination that
  // reaches the same file by another path.
  if (destination && (destination->lexically_normal() == session->url().lexically_normal() ||
                      sharesIdentity(*destination, session->url(), session->openedIdentity()))) {
    if (host_.beep) host_.beep();
    tell(overOriginalText(), EditorNotice::Kind::warning, 3);
    return;
  }
  if (host_.pausePlayer) host_.pausePlayer();
  const auto& files = session->captureFiles();
  if (!destination) {
    // The name is chosen next to where the original is now, so a video moved since it was opened
    // gets its new file in the folder it moved to.
    auto beside = VideoSaveNames::besideOriginalURL(whereNow(files), session->currentEdit());
    if (const auto* path = std::get_if<fs::path>(&beside)) {
      destination = *path;
    } else {
      tell(couldNotBeSaved(std::get<CaptureStore::Failure>(beside).description()), EditorNotice::Kind::failure, 4);
      return;
    }
  }
  // An early answer while nothing has started. run repeats this check on the worker with the links
  // resolved, before staging and again before publishing, because files can move in between.
  if (const auto refusal = VideoSaveNames::destinationRefusal(*destination, editsNow(files), {whereNow(files)})) {
    tell(saveRefusalMessage(*refusal), EditorNotice::Kind::warning, 3);
    return;
  }
  auto work = std::make_shared<Work>(files);
  // The ticket and the saving flag are both taken before run, which returns long before the export
  // is over. From here the save must end in fail or completeSave, or at least finish the ticket
  // when this object is gone.
  work->ticket = VideoExportStaging::Activity::shared().begin();
  work->session = session;
  work->destination = *destination;
  work->completion = std::move(completion);
  host_.setSaving(true);
  if (host_.refreshControls) host_.refreshControls();
  // The 600 seconds let this text last through a long export; the outcome is told by a notice of
  // its own.
  tell(savingText(), EditorNotice::Kind::info, 600);
  run(std::move(work));
}

// Works on the session passed in, which need not be the one on show, and does not pause the player
// or check what is shown. The completion must be callable, since the early refusals answer false
// through it at once. Other refused destinations are found later, in run.
void VideoSaving::saveCopy(const Session& session, const fs::path& destination, std::function<void(bool)> completion) {
  if (host_.isSaving()) {
    tell(savingText(), EditorNotice::Kind::warning, 3);
    completion(false);
    return;
  }
  if (!session || sharesIdentity(destination, session->url(), session->openedIdentity())) {
    tell(overOriginalText(), EditorNotice::Kind::warning, 3);
    completion(false);
    return;
  }
  auto work = std::make_shared<Work>(session->captureFiles());
  work->ticket = VideoExportStaging::Activity::shared().begin();
  work->session = session;
  work->destination = destination;
  work->copyCompletion = std::move(completion);
  // Makes run skip the wait for the proof and end in finishSaving, with the answer going to
  // copyCompletion.
  work->isCopy = true;
  host_.setSaving(true);
  run(std::move(work));
}

void VideoSaving::saveAs() {
  const auto session = host_.session();
  if (!session || !session->hasPicture() || host_.isSaving()) return;
  if (host_.pausePlayer) host_.pausePlayer();
  const fs::path video = whereNow(session->captureFiles());
  auto* panel = new QFileDialog(host_.window ? host_.window() : nullptr);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("vorell.video.save-as"));
  prepareFilePanel(*panel);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setMimeTypeFilters({QStringLiteral("video/mp4")});
  // A name typed without a suffix gets this one: "clip" becomes "clip.mp4".
  panel->setDefaultSuffix(QStringLiteral("mp4"));
  panel->setDirectory(QString::fromStdString(video.parent_path().string()));
  panel->selectFile(QString::fromStdString(VideoSaveNames::suggestedName(video, session->currentEdit()) + ".mp4"));
  panel->setWindowTitle(QString::fromStdString(phrased("原始影片保持原樣", "The original video is left as it was")));
  // The panel can stay open while the user turns to another video or the workbench goes away. Weak
  // references notice both without keeping either alive.
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<VideoSession> shown = session;
  runModalPanel(panel, [this, alive, shown, panel](int result) {
    if (result != QDialog::Accepted || alive.expired()) return;
    const auto chosen = panel->selectedFiles();
    // The session on show is asked for again and must be the one the panel was opened for;
    // otherwise the chosen name would receive a different video. The null test comes before the
    // comparison, so an empty session cannot match an expired one.
    const auto session = host_.session();
    if (chosen.isEmpty() || !session || session != shown.lock() || host_.isSaving()) return;
    savePressed(fs::path(chosen.front().toStdString()));
  });
}

// The clipboard gets a path at once for an unedited video. For an edited one it gets the path of
// the new file, and only after the save has succeeded.
void VideoSaving::copyVideoFile(std::function<void(const fs::path&)> toClipboard) {
  const auto session = host_.session();
  if (!session || !session->hasPicture()) return;
  if (const auto error = session->ensureAsHeld()) {
    // An error that is neither a conflict nor a passing unavailability counts here as a change
    // elsewhere. Failure::standing differs: it gives such an error no standing.
    Standing standing = Standing::changedElsewhere;
    if (error->kind() == EditorError::Case::temporarilyUnavailable) standing = Standing::temporarilyUnavailable;
    if (error->kind() == EditorError::Case::inConflict) standing = Standing::inConflict;
    if (host_.reactToStanding) host_.reactToStanding(standing, *error);
    return;
  }
  if (!session->currentEdit().isOriginal()) {
    savePressed(std::nullopt, std::move(toClipboard));
    return;
  }
  toClipboard(whereNow(session->captureFiles()));
}

// Must start on the main thread, since it reads the session directly. The steps are built in
// reverse, each capturing the one it leads to, so they read best from the bottom: the onWorker
// call at the end prepares the staging folder and starts the export, afterExport checks the
// session, and publishStep puts the movie in place and picks the ending.
void VideoSaving::run(std::shared_ptr<Work> work) {
  std::weak_ptr<bool> alive = alive_;
  // Steps that may fail hand the failure here, on the main thread.
  const auto failed = [this, alive, work](Failure failure) {
    // Once this object is gone there is no host to tell, so only the ticket is finished, and
    // quitting does not wait for a save that is over.
    const auto report = [this, alive, work, failure] {
      if (alive.expired()) {
        work->ticket->finish();
        return;
      }
      fail(work, failure);
    };
    // With no staging folder there is nothing to discard, and the failure is told without a trip
    // to the worker.
    if (!work->staging) {
      report();
      return;
    }
    // Discarding touches the disk: off the main thread, and done before the outcome is told.
    onWorker([work, report] {
      work->staging->discard();
      work->staging.reset();
      onMain(report);
    });
  };

  // The session as it stands now is what is saved.
  if (const auto error = work->session->ensureAsHeld()) {
    failed(Failure{{}, *error, {}});
    return;
  }
  work->startingEdit = work->session->currentEdit();
  work->startingState = work->session->currentSourceState();
  // Recorded before any worker step, as refusalNow reads it there.
  work->original = editsNow(work->files);
  // Without a source state there would be nothing to compare with after the export, so the save
  // stops before any file is made.
  if (!work->startingState) {
    failed(Failure{{}, EditorError::changedElsewhere(), {}});
    return;
  }

  // The refusal check over the original's places as they are found now.
  const auto refusalNow = [](const Work& work, const fs::path& destination) {
    return VideoSaveNames::destinationRefusal(destination, work.original, {editsNow(work.files), whereNow(work.files)});
  };

  const auto publishStep = [this, alive, work, failed, refusalNow] {
    onWorker([this, alive, work, failed, refusalNow] {
      std::optional<Failure> failure;
      // The export may have taken minutes, and a link in the path can point elsewhere by now. If
      // /v/out led to /a at the start and leads to /b here, the two resolved folders differ and
      // nothing is published.
      auto again = resolvedFolderURL(work->destination.parent_path());
      if (const int* code = std::get_if<int>(&again)) {
        failure = Failure{{}, {}, errnoText(*code)};
      } else if (std::get<fs::path>(again) != work->resolvedFolder) {
        failure = Failure{CaptureDestination::Refusal::keepsOtherEdits(), {}, {}};
      } else if (const auto refusal = refusalNow(*work, work->resolvedDestination)) {
        failure = Failure{*refusal, {}, {}};
      } else {
        // The staging folder and its parent are passed as open descriptors, which keep naming the
        // same folders even when their paths are renamed.
        auto published = PublishedExport::publish(work->staging->folderDescriptor(), work->staging->movie(),
                                                  work->staging->parentDescriptor(), work->resolvedDestination,
                                                  work->destination, fileCalls());
        if (auto* made = std::get_if<PublishedExport>(&published)) {
          work->published = *made;
          if (hooks_.observer) hooks_.observer({Moment::Kind::published, work->resolvedDestination});
          // Discarded here while still on the worker. staging is then null, so a failure found in
          // the next step is reported directly.
          work->staging->discard();
          work->staging.reset();
        } else {
          // Publishing fails either with an error number or because the files changed, and the
          // text is chosen to match.
          const auto& why = std::get<PublishedExport::Failure>(published);
          failure = Failure{
              {},
              {},
              std::holds_alternative<int>(why) ? errnoText(std::get<int>(why)) : PublishedExport::Changed{}.text()};
        }
      }
      onMain([this, alive, work, failed, failure] {
        if (failure) {
          failed(*failure);
          return;
        }
        // The file in place must still be the one just published, under both its names.
        const auto atResolved = FileStamp::read(work->published->destination);
        const auto atAsked = FileStamp::read(work->published->url);
        // A stamp that cannot be read counts as a mismatch. With /v/out linking to /a, the names
        // are /a/clip.mp4 and /v/out/clip.mp4, and a link moved meanwhile shows up in the second.
        if (!atResolved || *atResolved != work->published->published || !atAsked ||
            *atAsked != work->published->published) {
          failed(Failure{{}, {}, PublishedExport::Changed{}.text()});
          return;
        }
        // The new file stays in place, but there is no host left to tell or update.
        if (alive.expired()) {
          work->ticket->finish();
          return;
        }
        if (work->isCopy) {
          // Moved out of the work so that it cannot be called a second time. It runs before
          // finishSaving, so the host still counts as saving and the ticket is still held
          // meanwhile.
          const auto completion = std::move(work->copyCompletion);
          if (completion) completion(true);
          finishSaving(work);
          return;
        }
        completeSave(work);
      });
    });
  };

  // Takes the export's answer on the main thread: a text is a failure, and no value means the
  // staged movie is complete.
  const auto afterExport = [this, alive, work, failed, publishStep](std::optional<std::string> exportFailure) {
    if (exportFailure) {
      failed(Failure{{}, {}, *exportFailure});
      return;
    }
    const auto checkAndPublish = [work, failed, publishStep] {
      // The user may have gone on cutting during the export. The movie would then no longer show
      // the session's current edit, so the save fails instead of publishing it.
      if (const auto error = work->session->requireUnchanged(work->startingEdit, work->startingState)) {
        failed(Failure{{}, *error, {}});
        return;
      }
      publishStep();
    };
    const auto session = alive.expired() ? nullptr : host_.session();
    // The save waits for the proof only when it is not a copy, its session is still on show and
    // the session is still checking. In all other cases it goes on at once.
    if (work->isCopy || session != work->session || !work->session->isStillChecking()) {
      checkAndPublish();
      return;
    }
    if (hooks_.observer) hooks_.observer({Moment::Kind::waitingForProof, {}});
    // The proof's own error is not looked at here; checkAndPublish asks the session afresh and
    // goes by that answer.
    work->session->proveIfNeeded([checkAndPublish](std::optional<VideoSession::Error>) { checkAndPublish(); });
  };

  onWorker([this, work, failed, refusalNow, afterExport] {
    std::optional<Failure> failure;
    // A ticket the shared activity does not own stops the save before the destination is touched.
    if (!work->ticket->isOwnedBy(VideoExportStaging::Activity::shared())) {
      failure = Failure{{}, {}, errnoText(ECANCELED)};
    } else {
      auto resolved = resolvedFolderURL(work->destination.parent_path());
      if (const int* code = std::get_if<int>(&resolved)) {
        failure = Failure{{}, {}, errnoText(*code)};
      } else {
        work->resolvedFolder = std::get<fs::path>(resolved);
        // Only the folder is resolved, because the file itself may not exist yet and realpath
        // fails on a missing path. With /v/out linking to /a, /v/out/clip.mp4 becomes /a/clip.mp4.
        work->resolvedDestination = work->resolvedFolder / work->destination.filename();
        if (const auto refusal = refusalNow(*work, work->resolvedDestination)) {
          failure = Failure{*refusal, {}, {}};
        } else {
          auto made = VideoExportStaging::make(work->resolvedDestination);
          if (const int* refused = std::get_if<int>(&made)) {
            failure = Failure{{}, {}, errnoText(*refused)};
          } else {
            work->staging = std::move(std::get<std::unique_ptr<VideoExportStaging>>(made));
          }
        }
      }
    }
    onMain([this, work, failed, failure, afterExport] {
      if (failure) {
        failed(*failure);
        return;
      }
      // One form of answer for the hook and for the real export, so both go on through
      // afterExport.
      const auto answer = [afterExport](std::optional<std::string> failure) { afterExport(std::move(failure)); };
      if (hooks_.exporter) {
        hooks_.exporter(*work->session, work->staging->movie(), answer);
        return;
      }
      work->session->exportTo(
          work->staging->movie(),
          [answer](std::optional<VideoSession::Error> error) {
            // The session's error becomes plain text here, so a failed export is told as a failure
            // notice and never as a standing.
            answer(error ? std::optional<std::string>(VideoSession::errorText(*error)) : std::nullopt);
          },
          fileCalls());
    });
  });
}

// Runs on the main thread after the staging folder is gone. The host leaves its saving state
// before the notice, except for a copy, whose completion is answered first.
void VideoSaving::fail(const std::shared_ptr<Work>& work, const Failure& failure) {
  log("video: not saved: " + failure.description());
  // A copy does not go through reactToStanding: whatever the reason, it gets one failure notice
  // and the answer false.
  if (work->isCopy) {
    tell(couldNotBeSaved(failure.description()), EditorNotice::Kind::failure, 4);
    const auto completion = std::move(work->copyCompletion);
    if (completion) completion(false);
    finishSaving(work);
    return;
  }
  host_.setSaving(false);
  if (host_.refreshControls) host_.refreshControls();
  if (failure.refusal) {
    tell(saveRefusalMessage(*failure.refusal), EditorNotice::Kind::warning, 3);
  } else if (const auto standing = failure.standing()) {
    // The error is present here, since standing gives a value only when there is one.
    if (host_.reactToStanding) host_.reactToStanding(*standing, *failure.error);
  } else {
    tell(couldNotBeSaved(failure.description()), EditorNotice::Kind::failure, 4);
  }
  // Finished last, so whoever waits for the exports under way finds the outcome already told.
  work->ticket->finish();
}

// Ends a save that is not a copy, with the new file already in place. What follows decides only
// how the session, the controls and the notice reflect it; a problem in keeping the original's
// state changes the wording and does not undo the save.
void VideoSaving::completeSave(const std::shared_ptr<Work>& work) {
  const auto& session = work->session;
  const auto url = work->published->url;
  const std::string name = url.filename().string();
  // The review state and the edit are read before keepAfterSaving, which can change what the
  // session holds. saved is needed afterwards to carry the playhead over.
  const bool reviewing = session->isReviewingRecovery();
  const VideoEdit saved = session->currentEdit();
  const bool kept = session->keepAfterSaving();
  session->resume.reset();
  host_.setSaving(false);
  if (host_.announceEdit) host_.announceEdit();
  // The controls and the player follow the edit the session now holds: without this the save
  // button stays on its working state and the player keeps showing the cuts just given away.
  if (host_.refreshControls) host_.refreshControls();
  // The player is moved only if this session is still the one on show; during the export the user
  // may have turned to another video.
  if (host_.session && host_.session() == session && host_.position && host_.setPosition) {
    const double position =
        VideoCutRules::keptPlayhead(saved, session->currentEdit(), session->duration(), host_.position());
    host_.setPosition(position);
    if (host_.render) host_.render(position);
  }

  const std::string savedAs = phrased("已另存為新影片：" + name, "Saved as a new video: " + name);
  if (kept && reviewing) {
    tell(savedAsMessage(name), EditorNotice::Kind::success, 4);
  } else if (kept) {
    tell(savedAs, EditorNotice::Kind::success, 2.4);
  } else {
    // The session could not keep its state, so it is inspected to say what became of the
    // original's cuts. The conflict is tested before the unkept changes, so a session with both is
    // told the conflict.
    const auto inspection = session->inspect();
    const bool unkept = session->hasUnkeptChanges();
    // An original edit with nothing unkept leaves no cuts to mention, so the plain success text is
    // enough.
    if (session->currentEdit().isOriginal() && !unkept && inspection.standing == Standing::asHeld) {
      tell(savedAs, EditorNotice::Kind::success, 2.4);
    } else if (inspection.standing == Standing::asHeld && !unkept) {
      tell(phrased("已另存為新影片：" + name + "。原始影片的剪輯仍然保留著。",
                   "Saved as a new video: " + name + ". The original video's cuts are still kept."),
           EditorNotice::Kind::warning, 6);
    } else if (inspection.standing == Standing::inConflict) {
      tell(VideoSaveNames::savedNote(url, EditorError::inConflict().errorDescription()), EditorNotice::Kind::warning,
           6);
    } else if (unkept) {
      tell(VideoSaveNames::savedNote(url, VideoSaveNames::heldOnlyHereReason()), EditorNotice::Kind::warning, 6);
    } else {
      tell(VideoSaveNames::savedNote(
               url, phrased("沒有存：這個擷取的檔案在別處被改過，所以沒有覆蓋它們",
                            "Not kept: this capture's files were changed elsewhere, so they were not written over")),
           EditorNotice::Kind::warning, 6);
    }
  }
  log("video: saved as a new video");
  // Both calls come after the saving flag was lowered, so they find the host ready for another
  // save. onSaved goes first, then the caller's completion, which for copyVideoFile fills the
  // clipboard.
  if (host_.onSaved) host_.onSaved(url);
  if (work->completion) work->completion(url);
  work->ticket->finish();
}

// The shared ending of a copy, whether it succeeded or failed, called after its completion was
// answered. Other saves lower the flag themselves, because their notices have to follow it.
void VideoSaving::finishSaving(const std::shared_ptr<Work>& work) {
  host_.setSaving(false);
  if (host_.refreshControls) host_.refreshControls();
  work->ticket->finish();
}

}  // namespace Vorell
