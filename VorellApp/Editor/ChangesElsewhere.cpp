/*
 * Handles a capture on show whose files were changed, are in conflict or cannot be reached. Most
 * reports meet in noteStanding: a change becomes one pending reload, a conflict is told, and an
 * unreachable file starts a timer that inspects the document until its standing settles. The
 * reload runs on a zero timer, or earlier through settlePendingReload. It either shows the
 * reopened document with the waiting marks added, or leaves the old one on show holding them.
 * Since these calls can report further changes, pendingReload_ is compared and cleared before the
 * work starts.
 */
#include "VorellApp/Editor/ChangesElsewhere.h"

#include "VorellApp/Library/CaptureChanges.h"
#include "VorellCore/Document/PictureCopy.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QUuid>

#include <algorithm>
#include <set>

namespace Vorell {

namespace {

// A document whose sidecar may be shared with another capture must not take marks back.
bool knownUnshared(const EditorDocument& document) {
  // Only an answer of false passes, so sharing that is not known counts as shared. A document
  // without capture files has nothing to share.
  const auto& files = document.captureFiles();
  return !files || files->lastKnownShared() == false;
}

// Whether a document was opened from the same media file, unchanged, as the one before.
bool sameSource(const std::optional<FileIdentity>& identity, const std::optional<CaptureSourceState>& mediaState,
                const EditorDocument& document) {
  // An identity or state missing on either side counts as a different source, so marks are not put
  // onto a file that cannot be matched.
  return identity && document.openedIdentity() && *identity == *document.openedIdentity() && mediaState &&
         document.openedMediaState() && mediaState->media == document.openedMediaState()->media &&
         mediaState->edits == document.openedMediaState()->edits;
}

std::set<QUuid> markIds(const std::vector<SharedAnnotation>& marks) {
  std::set<QUuid> ids;
  for (const auto& mark : marks) ids.insert(mark->id());
  return ids;
}

}  // namespace

ChangesElsewhere::ChangesElsewhere(Window& window, QObject* parent) : QObject(parent), window_(window) {}

ChangesElsewhere::~ChangesElsewhere() = default;

std::string ChangesElsewhere::notDoneText() {
  return phrased("沒有做：這個擷取的檔案在別處被改過，已照現在的樣子重新打開。看過再試一次",
                 "Not done: this capture's files were changed elsewhere, so it was opened again as they now are. "
                 "Look it over and try again");
}

std::string ChangesElsewhere::marksPutBackText() {
  return phrased("這個擷取的檔案在別處被改過，已照現在的樣子重新打開，剛才加的標註也加了上去。看過再繼續",
                 "This capture's files were changed elsewhere, so it was opened again as they now are, and the "
                 "marks just added were put on it too. Look it over and go on");
}

void ChangesElsewhere::notice(const std::string& text, EditorNotice::Kind kind, double seconds) {
  window_.showNotice(EditorNotice{text, kind, seconds});
}

void ChangesElsewhere::tellConflict(const std::shared_ptr<EditorDocument>& about) {
  notice(EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6);
  // The document and its edit are remembered together; checkCaptureOnShow stays quiet until one of
  // them differs.
  toldConflict_ = about;
  toldConflictEdit_ = about ? std::optional(about->history().current) : std::nullopt;
}

// The lock is derived from what the window allows now, so this can be called after any change
// without tracking the earlier state.
void ChangesElsewhere::relockCanvas() {
  window_.setCanvasLocked(!window_.pictureTakesEdits());
}

// Folder availability

void ChangesElsewhere::scheduleAvailabilityRetry(const std::shared_ptr<EditorDocument>& document) {
  const auto subject = document ? document : window_.documentOnShow();
  // While availability is suspended only an open leave prompt justifies retrying, because it is
  // waiting for the answer.
  if (window_.availabilitySuspended() && !window_.leavePromptIsOpen()) return;
  // There is one timer at a time, and one already running keeps the document it was started for.
  if (folderAvailabilityRetry_ || !subject) return;
  // A name that cannot be compared on its disk stays so: trying again cannot help.
  if (subject->neverComparable()) return;
  folderAvailabilityRetry_ = std::make_unique<QTimer>();
  folderAvailabilityRetry_->setObjectName(QStringLiteral("folderAvailabilityRetry"));
  folderAvailabilityRetry_->setInterval(retryIntervalMilliseconds);
  // Timers also fire in nested event loops, so the retry goes on while a menu, a modal
  // dialog or the leave prompt runs.
  connect(folderAvailabilityRetry_.get(), &QTimer::timeout, this, &ChangesElsewhere::retryAvailability);
  // Held weakly, so the retry does not keep a closed document alive.
  retryDocument_ = subject;
  folderAvailabilityRetry_->start();
}

void ChangesElsewhere::stopAvailabilityRetry() {
  if (!folderAvailabilityRetry_) return;
  folderAvailabilityRetry_->stop();
  // The tick that stops the timer runs inside the timer's own signal.
  folderAvailabilityRetry_.release()->deleteLater();
  retryDocument_.reset();
}

// A tick passes the timer it began with. If that one was replaced in the meantime, the new timer
// is left running.
void ChangesElsewhere::stopRetryIfCurrent(const QTimer* timer) {
  if (folderAvailabilityRetry_.get() == timer) stopAvailabilityRetry();
}

void ChangesElsewhere::retryAvailability() {
  const QTimer* timer = folderAvailabilityRetry_.get();
  if (!timer) return;
  if (window_.availabilitySuspended() && !window_.leavePromptIsOpen()) {
    stopRetryIfCurrent(timer);
    return;
  }
  const auto document = retryDocument_.lock();
  // A document is worth retrying while it is on show or while the leave prompt asks about it;
  // otherwise the timer ends.
  const bool inView = document && (document == window_.documentOnShow() ||
                                   (window_.leavePromptIsOpen() && window_.leavePromptModel() == document.get()));
  if (!inView) {
    stopRetryIfCurrent(timer);
    return;
  }
  const auto inspection = document->inspect();
  const bool promptAsksAboutIt = window_.leavePromptIsOpen() && window_.leavePromptModel() == document.get();
  // Still out of reach: the timer runs on to its next tick. The exception is a name that cannot be
  // compared, which waiting does not mend, so the timer stops and an open prompt is given that
  // reason.
  if (inspection.standing == Standing::temporarilyUnavailable) {
    if (inspection.refusal && inspection.refusal->kind() == EditorError::Case::nameCannotBeCompared) {
      stopRetryIfCurrent(timer);
      if (promptAsksAboutIt) window_.updateLeavePrompt(inspection.refusal->errorDescription(), false);
    }
    return;
  }
  // Any other standing ends the wait. The lock and the tool bar are brought up to date before the
  // prompt and the standing are dealt with.
  stopRetryIfCurrent(timer);
  relockCanvas();
  window_.refreshToolBar();
  if (promptAsksAboutIt) {
    // Edits that can only leave from memory are held only here, and a copy takes them.
    const bool onlyHere = inspection.standing == Standing::asHeld || PictureCopy::isHeldOnlyInMemory(inspection);
    window_.updateLeavePrompt(onlyHere ? window_.leaveReason(Standing::asHeld, std::nullopt)
                                       : window_.leaveReason(inspection.standing, inspection.refusal),
                              onlyHere);
  }
  if (inspection.standing == Standing::changedElsewhere || inspection.standing == Standing::inConflict) {
    // The reload compares with the URL the window shows the capture under, which stays the
    // opened one after a rename; the document's place now would make it a stranger's.
    const auto url = document == window_.documentOnShow() ? window_.currentURL() : std::nullopt;
    noteStanding(inspection.standing, url.value_or(document->url()), {}, false);
  }
}

// Gives the lasting reason when the document has one, since the general message speaks of a
// passing state.
std::string ChangesElsewhere::availabilityMessage() const {
  if (const auto document = window_.documentOnShow(); document && document->neverComparable()) {
    return document->neverComparable()->errorDescription();
  }
  return EditorError::temporarilyUnavailable().errorDescription();
}

// True means the error was about the files' standing and has been dealt with here; false leaves it
// to the caller.
bool ChangesElsewhere::handleStandingError(const EditorError& error) {
  switch (error.kind()) {
    case EditorError::Case::changedElsewhere:
      // The report is forced because an action has just failed on this error, and the user must
      // hear that it was not done.
      if (const auto url = window_.currentURL()) noteStanding(Standing::changedElsewhere, *url, {}, true);
      return true;
    case EditorError::Case::inConflict:
      tellConflict(window_.documentOnShow());
      return true;
    case EditorError::Case::temporarilyUnavailable:
      if (const auto document = window_.documentOnShow(); document && document->neverComparable()) {
        tellNeverComparable(document);
        return true;
      }
      notice(availabilityMessage(), EditorNotice::Kind::warning, 3);
      return true;
    default:
      return false;
  }
}

// The document's handlers

void ChangesElsewhere::documentChanged(const std::shared_ptr<EditorDocument>& document) {
  // A document that has been replaced can still report; only the one on show may change the
  // window.
  if (!document || document != window_.documentOnShow()) return;
  window_.reloadMarks();
  if (const auto& files = document->captureFiles(); files && files->sharingUncertain()) {
    // Whether the sidecar is shared could not be settled, so the retry goes on asking.
    scheduleAvailabilityRetry(document);
  }
  relockCanvas();
  window_.refreshToolBar();
  CaptureChanges::shared().post(CaptureChange{document->currentURL(), document->openedIdentity()});
  if (const auto text = document->associationNoticeText()) notice(*text, EditorNotice::Kind::info, 7);
}

void ChangesElsewhere::documentChangedElsewhere(const std::shared_ptr<EditorDocument>& document,
                                                const std::filesystem::path& url, Standing standing,
                                                const std::vector<SharedAnnotation>& marks) {
  if (!document || document != window_.documentOnShow()) return;
  // Not forced: a report alone stops nothing the user asked for. noteStanding still raises it when
  // a picture is being handed out.
  noteStanding(standing, url, marks, false);
}

// Tells why the picture takes no edits. The reasons are tried in order and the first that applies
// speaks: a name that can never be compared, uncertain sharing, a later version's marks, then
// shared edits.
void ChangesElsewhere::explainRefusal() {
  const auto document = window_.documentOnShow();
  if (!document) return;
  if (document->neverComparable()) {
    tellNeverComparable(document);
    return;
  }
  if (const auto& files = document->captureFiles(); files && files->sharingUncertain()) {
    if (document->inspect().standing == Standing::temporarilyUnavailable) {
      // Asked a second time because the inspection just made may have found this out.
      if (document->neverComparable()) {
        tellNeverComparable(document);
        return;
      }
      noteStanding(Standing::temporarilyUnavailable, window_.currentURL().value_or(document->url()), {}, false);
      return;
    }
    // The inspection may have settled the sharing. If the picture takes edits now, there is
    // nothing left to explain.
    relockCanvas();
    if (window_.pictureTakesEdits()) {
      window_.refreshToolBar();
      return;
    }
  }
  if (document->isFromLaterVersion()) {
    notice(phrased("這張圖是用比較新的 Vorell 標註的。這一版不改它，免得蓋掉那些標註；複製和另存照常可以。",
                   "This picture was marked up with a newer Vorell. This one leaves it as it is, so as not to "
                   "write over those marks; it can still be copied and saved elsewhere."),
           EditorNotice::Kind::warning, 5);
    return;
  }
  if (document->isSharedNow()) notice(EditorError::sharedEdits().errorDescription(), EditorNotice::Kind::warning, 7);
}

void ChangesElsewhere::checkCaptureOnShow() {
  const auto document = window_.documentOnShow();
  const auto url = window_.currentURL();
  if (!document || !url) return;
  const auto standing = document->inspect().standing;
  // A conflict the user was told of, with the edit on show since then, is not told again each
  // time the window comes forward (after its own Save As panel, say).
  if (standing == Standing::inConflict && toldConflict_.lock() == document &&
      toldConflictEdit_ == document->history().current) {
    return;
  }
  if (standing != Standing::asHeld) noteStanding(standing, *url, {}, false);
}

// Reloading

void ChangesElsewhere::noteStanding(Standing standing, const std::filesystem::path& url,
                                    const std::vector<SharedAnnotation>& adding, bool forceReport) {
  const bool report = forceReport || window_.preparingPictureHandout();
  switch (standing) {
    case Standing::asHeld:
      return;
    case Standing::changedElsewhere: {
      const auto document = window_.documentOnShow();
      // The same URL and the same document mean that a reload is already waiting with its timer
      // set, so the report is merged into it. Any other report takes its place.
      if (pendingReload_ && pendingReload_->url == url && pendingReload_->source == document) {
        pendingReload_->merge(adding, report);
        return;
      }
      // The reload waits for the event loop, so a document that reports a change is not replaced
      // in the middle of its own call. The shared pointer doubles as the token by which the timer
      // knows its reload.
      auto reload = std::make_shared<CaptureReload>(CaptureReload{url, document, adding, report});
      pendingReload_ = reload;
      // A zero timer also runs in nested event loops; it does nothing once this reload was
      // taken up or replaced.
      QTimer::singleShot(0, this, [this, reload] { reloadChanged(reload); });
      return;
    }
    case Standing::inConflict:
      tellConflict(window_.documentOnShow());
      return;
    case Standing::temporarilyUnavailable:
      // Started before the check below, which only decides whether a notice is shown.
      scheduleAvailabilityRetry();
      // A name that can never be compared does not come right by waiting: that is told
      // when a mark is to be kept, not each time the capture is looked at.
      if (const auto document = window_.documentOnShow(); document && document->neverComparable()) return;
      notice(availabilityMessage(), EditorNotice::Kind::warning, 3);
      return;
  }
}

void ChangesElsewhere::tellNeverComparable(const std::shared_ptr<EditorDocument>& document) {
  if (toldNeverComparable_.lock() == document) return;
  // Only the last document told is remembered, so showing another such document in between lets
  // the first be told again.
  toldNeverComparable_ = document;
  notice(document->neverComparable()->errorDescription(), EditorNotice::Kind::warning, 3);
}

// For a caller that cannot wait for the timer. True means nothing is left waiting; false means
// that the marks or changes are still unkept, or that the reopening failed.
bool ChangesElsewhere::settlePendingReload() {
  if (!pendingReload_) return true;
  return reloadChanged(pendingReload_);
}

bool ChangesElsewhere::reloadChanged(std::shared_ptr<CaptureReload> reload) {
  // Taken by value: the caller may hand in `pendingReload()` itself, which is cleared below.
  if (!reload || pendingReload_ != reload) return true;
  // Text still being typed becomes a mark first. If keeping it reports the same change, the mark
  // is merged into this reload and goes on with it.
  window_.commitTextEditing();
  // Committing the text may itself have reported a change.
  if (pendingReload_ != reload) return true;
  // Cleared before the reopening, so that a change reported during it starts a new reload instead
  // of joining one already under way.
  pendingReload_.reset();
  ++reloadRevision_;

  const auto current = window_.currentURL();
  const auto document = window_.documentOnShow();
  // Paths are compared in normal form, so /a/./b matches /a/b. The document must be the same one
  // too: a capture opened again since then is not reloaded once more.
  const bool stillOnShow =
      current && current->lexically_normal() == reload->url.lexically_normal() && document == reload->source;
  if (!stillOnShow) {
    if (reload->reportsUnfinishedAction) notice(notDoneText(), EditorNotice::Kind::warning, 5);
    return true;
  }
  if (reload->source) return reloadPicture(reload, reload->source);
  // A video's session is not inspected here: nothing on show to reopen.
  if (reload->reportsUnfinishedAction) notice(notDoneText(), EditorNotice::Kind::warning, 5);
  return true;
}

bool ChangesElsewhere::reloadPicture(const std::shared_ptr<CaptureReload>& reload,
                                     const std::shared_ptr<EditorDocument>& source) {
  const auto inspection = source->inspect();
  const auto standing = inspection.standing;
  // Reopening now would lose unkept changes or read files that cannot be judged. The old document
  // stays and takes the waiting marks, and false tells the caller that they are not kept.
  if (inspection.hasUnkeptChanges || standing == Standing::temporarilyUnavailable || standing == Standing::inConflict) {
    source->addAnnotations(reload->adding);
    if (standing == Standing::asHeld) {
      notice(notDoneText(), EditorNotice::Kind::warning, 5);
    } else if (standing == Standing::temporarilyUnavailable) {
      notice(source->neverComparable().value_or(EditorError::temporarilyUnavailable()).errorDescription(),
             EditorNotice::Kind::warning, 3);
    } else {
      // This also covers files changed elsewhere while the document holds unkept changes: both
      // sides have moved on, which is a conflict.
      tellConflict(source);
    }
    return false;
  }
  // The files turned out to be as held and no marks wait, so nothing needs reopening.
  if (standing == Standing::asHeld && reload->adding.empty()) {
    if (reload->reportsUnfinishedAction) notice(notDoneText(), EditorNotice::Kind::warning, 5);
    return true;
  }

  // Taken before the reopening, since they describe the file the marks were drawn on; whatever is
  // shown afterwards is compared with them.
  const auto identity = source->openedIdentity();
  const auto mediaState = source->openedMediaState();
  // Each way out below must set this back to false.
  window_.setOpeningAgain(true);
  // Leaves the old document holding the waiting marks. It returns false itself so that a failing
  // step can return its result directly.
  const auto failReopening = [&](const KeepingError& error) {
    window_.setOpeningAgain(false);
    source->addAnnotations(reload->adding);
    const auto name = reload->url.filename().string();
    const auto text = failureText(error);
    notice(phrased("無法開啟 " + name + "：" + text, "Cannot open " + name + ": " + text), EditorNotice::Kind::failure,
           5);
    return false;
  };
  // A capture still as held skips this block: its document stays on show and the marks are applied
  // to it further down.
  if (standing == Standing::changedElsewhere) {
    auto opened = source->afterInspection(inspection);
    if (const auto* error = std::get_if<EditorError>(&opened)) return failReopening(*error);
    const auto reopened = std::get<std::shared_ptr<EditorDocument>>(std::move(opened));
    if (!reload->adding.empty() &&
        (reopened->isFromLaterVersion() || !knownUnshared(*reopened) || !sameSource(identity, mediaState, *reopened))) {
      // The marks cannot go onto what is on disk now without writing over it: the old
      // document stays on show and keeps them, unkept.
      source->addAnnotations(reload->adding);
      tellConflict(source);
      window_.setOpeningAgain(false);
      return false;
    }
    // Shown under the URL of the reload, not the document's own, so the window goes on knowing the
    // capture by the same place.
    if (const auto error = window_.showPicture(reopened, reload->url)) return failReopening(*error);
  }

  window_.refreshZoomReadout();
  const auto shown = window_.documentOnShow();
  // Checked again on what the window really shows, which also covers the case where nothing was
  // reopened.
  if (reload->adding.empty() || !shown || shown->isFromLaterVersion() || !knownUnshared(*shown) ||
      !sameSource(identity, mediaState, *shown)) {
    // Found by a look at the files, not by anything the user tried: nothing was left undone.
    if (reload->adding.empty() && !reload->reportsUnfinishedAction) {
      notice(EditorError::changedElsewhere().errorDescription(), EditorNotice::Kind::info, 5);
    } else {
      notice(notDoneText(), EditorNotice::Kind::warning, 5);
    }
    window_.setOpeningAgain(false);
    return true;
  }
  PictureEdit edit = shown->history().current;
  const auto present = markIds(edit.annotations);
  std::vector<SharedAnnotation> appended;
  for (const auto& mark : reload->adding) {
    // Marks that the files already hold are left out by id: with A and B on show and B and C
    // waiting, only C is added, giving A, B, C.
    if (!present.count(mark->id())) appended.push_back(mark);
  }
  edit.annotations.insert(edit.annotations.end(), appended.begin(), appended.end());
  shown->apply(edit);
  // Applying the edit may have found yet another change and started a new reload for this
  // document. The unfinished action is passed on to it, so that the user is still told if this one
  // ends without a notice.
  if (pendingReload_ && pendingReload_->source == shown && reload->reportsUnfinishedAction) {
    pendingReload_->reportsUnfinishedAction = true;
  }
  // Read afresh, because applying an edit does not by itself prove that it was taken or written.
  // Both must hold before the user is told that the marks are back.
  const auto nowPresent = markIds(shown->history().current.annotations);
  const bool allIn = std::all_of(appended.begin(), appended.end(),
                                 [&](const SharedAnnotation& mark) { return nowPresent.count(mark->id()) > 0; });
  if (allIn && !shown->hasUnkeptChanges()) {
    notice(reload->reportsUnfinishedAction ? notDoneText() : marksPutBackText(), EditorNotice::Kind::warning, 5);
    window_.setOpeningAgain(false);
    return true;
  }
  // The marks were not all taken or not all kept, so the document is given them again to hold. The
  // result is true only if nothing is left unkept after that.
  shown->addAnnotations(appended);
  window_.setOpeningAgain(false);
  return !shown->hasUnkeptChanges();
}

}  // namespace Vorell
