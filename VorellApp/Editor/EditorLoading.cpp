/*
 * Brings a picture or a video into the editor window and takes the previous capture out. Opening
 * requests pass through wayIn, which turns them away while a quit is pending, looks again at once
 * at the capture already on show, or wraps the work in an EditorDeparture for EditorLeaving to
 * run. load settles a pending reload, inspects the held files when the same capture is asked for,
 * and hands a document or session to showPicture or showVideo. Both obtain what they will show
 * before takeDownShownCapture runs, so a failed opening leaves the current capture up. laidAside_
 * remembers the path of a capture released while the window was hidden, until another is shown or
 * the window is cleared.
 */
#include "VorellApp/Editor/EditorLoading.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QPointer>

namespace Vorell {

namespace {

void notice(const std::string& text, NoticeKind kind, double seconds) {
  showNotice(QString::fromStdString(text), kind, MessagePlace::bottom(), seconds);
}

// The language is read at each call, so the text follows the interface language in force when the
// notice is made.
std::string errorText(const EditorError& error) {
  return error.errorDescription(currentInterfaceLanguage());
}

// load calls this where it then returns no failure: the capture stays on show with its unkept
// edits, and the notice is what tells the user why nothing was reopened.
void noticeConflict() {
  notice(errorText(EditorError::inConflict()), NoticeKind::failure, 6);
}

}  // namespace

// Holds the window by reference, so the window must outlive this object. No Qt parent is set,
// which leaves deletion to whoever owns it.
EditorLoading::EditorLoading(EditorWindowController& window) : window_(window) {}

EditorLoading::~EditorLoading() = default;

// --- The ways in -------------------------------------------------------------------------------

void EditorLoading::openCapture(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document) {
  // Recovery is allowed here: if this is the picture on show, and both its files and its unkept
  // edits changed, load may open a document that combines the two.
  wayIn(url, std::move(document), true, presentingWhenShown({}));
}

void EditorLoading::openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                                    std::function<void(bool)> done) {
  wayIn(url, std::move(document), true, presentingWhenShown(std::move(done)));
}

void EditorLoading::showAgain() {
  const auto url = window_.currentURL();
  if (!url) return;
  // With recovery off, a conflict ends in a notice instead of a combined document, and wayIn skips
  // its search through the held videos.
  wayIn(*url, nullptr, false, presentingWhenShown({}));
}

// Builds the report that wayIn calls with the outcome. The loader is held through a QPointer
// because a departure may wait on the user and finish after the loader is gone. It is checked
// again after onPresent, so a capture that was shown still reaches `done` as false if the loader
// no longer exists by then.
std::function<void(bool)> EditorLoading::presentingWhenShown(std::function<void(bool)> done) {
  QPointer<EditorLoading> self(this);
  return [self, done = std::move(done)](bool shown) {
    if (self && shown && self->window_.onPresent) self->window_.onPresent(self->window_);
    if (done) done(shown && self);
  };
}

void EditorLoading::openFromHistory(const CaptureItem& item) {
  // The empty report means the window is not presented; a failure to open is still told, since
  // wayIn raises that notice itself.
  wayIn(item.url, nullptr, true, [](bool) {});
}

// Calls `report` with true once load or openHeldVideo ends without a failure, and with false when
// a quit is pending, loading fails or the departure is abandoned. True does not prove that
// anything was reopened: load also ends without a failure when it keeps the current capture and
// raises a conflict notice.
void EditorLoading::wayIn(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document, bool mayRecover,
                          std::function<void(bool)> report) {
  // A pending quit has its own questions to settle first, so the request is dropped and the owner
  // is told that the user is needed.
  if (window_.quitIsPending()) {
    if (window_.onNeedsRecovery) window_.onNeedsRecovery();
    report(false);
    return;
  }
  // A way in is what lifts the suspension set when the window closed, so it must be cleared before
  // loading can schedule a new availability retry.
  availabilitySuspended_ = false;
  const std::filesystem::path wanted = url.lexically_normal();

  // The capture on show asked for again is looked at anew, never left first.
  if (!document && window_.shown().location() && isSameCapture(wanted)) {
    // No departure is needed because nothing is being left; load inspects the files and decides
    // whether to stay, reopen or recover.
    if (auto failure = load(wanted, nullptr, true, mayRecover)) {
      reportOpenFailure(*failure, wanted);
      report(false);
      return;
    }
    report(true);
    return;
  }

  QPointer<EditorLoading> self(this);
  // A video the workbench still holds is shown again with its unkept cuts, not opened anew.
  if (!document && mayRecover) {
    for (const auto& held : window_.videos().heldSessions()) {
      // The session's current place is preferred, with the path it was opened at as the fallback
      // when no current one is known.
      const auto place = held->captureFiles().currentURL().value_or(held->captureFiles().opened());
      if (!Vorell::isSameCapture(wanted, held->url(), held->openedIdentity(), place)) continue;
      auto departure = std::make_shared<EditorDeparture>(
          [self, held, wanted, report] {
            if (self) self->openHeldVideo(held, wanted, report);
          },
          [report] { report(false); });
      // Names the held video this departure is about, so that the leaving side can tell it from
      // the others it may ask about.
      departure->reviewingVideo = window_.heldVideo(held);
      window_.leaving().setDeparture(std::move(departure));
      return;
    }
  }
  auto departure = std::make_shared<EditorDeparture>(
      [self, wanted, document, report] {
        if (!self) return;
        // Recovery is off because this closure runs for a capture other than the one on show, or
        // for a document handed in, so there are no edits on show to combine with it.
        if (auto failure = self->load(wanted, document, true, false)) {
          self->reportOpenFailure(*failure, wanted);
          report(false);
          return;
        }
        report(true);
      },
      [report] { report(false); });
  departure->carriesDocument = document != nullptr;
  window_.leaving().setDeparture(std::move(departure));
}

// Compares by more than the path: the address it was opened at, its file identity and its place
// now all go to the shared test. Without a recorded URL, the current location stands in for the
// opened one.
bool EditorLoading::isSameCapture(const std::filesystem::path& wanted) const {
  const EditorShownCapture& shown = window_.shown();
  const auto location = shown.location();
  if (!location) return false;
  const std::filesystem::path opened = shown.url().value_or(*location);
  return Vorell::isSameCapture(wanted, opened, shown.identity(), *location);
}

// --- Loading -----------------------------------------------------------------------------------

std::optional<EditorLoading::LoadFailure> EditorLoading::load(const std::filesystem::path& url,
                                                              std::shared_ptr<EditorDocument> handedIn,
                                                              bool checksSharing, bool mayRecover) {
  // No value returned means there was no failure, which covers three outcomes: the capture was
  // loaded, it stayed on show as it was, or a conflict notice was raised and nothing changed.
  EditorShownCapture& shown = window_.shown();
  // Text still being typed must become part of the document first, or the checks for unkept edits
  // below would miss it.
  shown.commitTextEditing();
  const std::filesystem::path wanted = url.lexically_normal();
  const bool same = shown.location() && isSameCapture(wanted);
  // The pending reload is settled even when the same capture is asked for; just the refusal is
  // waived then, because the inspection below judges those files itself.
  if (auto refusal = refusalAfterPendingReload(); refusal && !same) return LoadFailure(*refusal);

  std::shared_ptr<EditorDocument> toShow = handedIn;
  std::shared_ptr<EditorDocument> onShow;
  std::optional<std::string> after;
  NoticeKind afterKind = NoticeKind::info;
  double afterSeconds = 5;
  const std::shared_ptr<EditorDocument> document = shown.document();
  const bool discarding = window_.leaving().isDiscarding();
  VideoWorkbench& videos = window_.videos();
  // Stays null while a picture is on show, even if the workbench still holds a session, so the
  // video branches below cannot act on a video that is not on show.
  const std::shared_ptr<VorellPlatform::VideoSession> sessionOnShow = shown.videoURL() ? videos.session() : nullptr;
  std::shared_ptr<VorellPlatform::VideoSession> sessionToShow;

  if (same && !handedIn && !discarding && sessionOnShow) {
    const auto inspection = sessionOnShow->inspect();
    const bool stays = staysOnShow(inspection.standing, wanted, [&] {
      videos.applyInspection(inspection);
      videos.loading().startProvingIfNeeded();
    });
    if (stays) return std::nullopt;
    if (inspection.hasUnkeptChanges) {
      // Both copies' cuts are brought together only through the leave prompt's review.
      noticeConflict();
      return std::nullopt;
    }
    // The new session is built from the files this inspection found, so an inspection that has
    // gone out of date must not be used; the load fails as unkept changes instead.
    if (!sessionOnShow->inspectionIsCurrent(inspection)) return LoadFailure(EditorError::unkeptChanges());
    auto files = sessionOnShow->captureFiles().filesToOpen(*inspection.files);
    if (auto* error = std::get_if<EditorError>(&files)) return LoadFailure(*error);
    auto opened = VorellPlatform::VideoSession::open(std::get<HeldCaptureFiles>(files));
    if (auto* error = std::get_if<EditorError>(&opened)) return LoadFailure(*error);
    sessionToShow = std::get<std::shared_ptr<VorellPlatform::VideoSession>>(opened);
    // The notice is kept back until the reopened capture is on show, so a failure on the way does
    // not announce a change that was not taken up.
    after = errorText(EditorError::changedElsewhere());
  }
  // The path matches the video on show but the capture does not, so another file has taken its
  // name. Loading it would put away a session with unkept cuts, so the session stays.
  if (!same && !discarding && sessionOnShow && shown.videoURL()->lexically_normal() == wanted &&
      sessionOnShow->hasUnkeptChanges()) {
    noticeConflict();
    return std::nullopt;
  }

  if (same && !handedIn && !discarding && document) {
    EditorDocument::Inspection inspection = document->inspect();
    // For a picture found as held, the canvas lock is set again from takesEdits, since whether it
    // may be edited can have changed while the files did not.
    const bool stays = staysOnShow(inspection.standing, wanted, [&] {
      if (CanvasView* canvas = shown.canvas()) canvas->model().setLocked(!shown.takesEdits());
    });
    if (stays) return std::nullopt;
    // Example: the file changed on disk and the document has no unkept edits, so it is reopened
    // from the inspection. With unkept edits the result depends on mayRecover: a conflict notice
    // if false, a combined and still unsaved document if true.
    if (!inspection.hasUnkeptChanges) {
      auto reopened = document->afterInspection(inspection);
      if (auto* error = std::get_if<EditorError>(&reopened)) return LoadFailure(*error);
      toShow = std::get<std::shared_ptr<EditorDocument>>(reopened);
      after = errorText(EditorError::changedElsewhere());
    } else if (!mayRecover) {
      noticeConflict();
      return std::nullopt;
    } else {
      auto recovering = document->openRecovering(inspection);
      if (auto* error = std::get_if<EditorError>(&recovering)) return LoadFailure(*error);
      toShow = std::get<std::shared_ptr<EditorDocument>>(recovering);
      after = phrase("已帶回兩邊的編輯，遮蔽和剪掉的部分都留下。尚未存檔，請先看過，再另存一份。",
                     "Both copies' edits are here, keeping what either hides or cuts. They are not saved yet. "
                     "Review them, then save a copy.",
                     currentInterfaceLanguage());
      afterKind = NoticeKind::warning;
      afterSeconds = 6;
    }
  } else if (same && !handedIn && discarding) {
    // With nothing to show handed over, showPicture falls back to reopening the document on show,
    // without the inspection and recovery used when edits are to be kept.
    toShow = nullptr;
  } else if (!same && !discarding && document) {
    // Another file now sits at the name on show while the capture on show holds unkept edits.
    if (document->url().lexically_normal() == wanted && document->hasUnkeptChanges()) {
      noticeConflict();
      return std::nullopt;
    }
  }

  EditorWindow* window = window_.window();
  if (window->isVisible()) window_.fadeRoom();
  // takeDownShownCapture reads this to tell reopening from leaving. It must be reset on every path
  // out from here, or the next real departure would be taken for a reopening.
  isOpeningAgain_ = same;
  if (same) onShow = document;

  if (CaptureStore::kindOf(wanted) == CaptureItem::Kind::video) {
    if (auto failure = showVideo(wanted, sessionToShow, checksSharing)) {
      isOpeningAgain_ = false;
      return failure;
    }
    // Applies just when the on-show session was reopened above. The shelf is told to put the new
    // session in the old one's place, and its refusal becomes the load's failure.
    if (sessionToShow && sessionOnShow && videos.session() == sessionToShow) {
      if (auto refusal = videos.shelf().adoptReopened(sessionOnShow, sessionToShow)) {
        isOpeningAgain_ = false;
        return LoadFailure(*refusal);
      }
    }
    markOnShow(wanted);
    if (after) notice(*after, afterKind, afterSeconds);
    isOpeningAgain_ = false;
    log("editor: " + wanted.filename().string() + " on show as a video");
    return std::nullopt;
  }
  // Passes one source at most: a prepared document in toShow, else the document on show for the
  // same capture, else neither, and then the file at the path is opened.
  if (auto failure = showPicture(wanted, toShow ? nullptr : onShow, toShow)) {
    isOpeningAgain_ = false;
    return failure;
  }

  markOnShow(wanted);
  window_.readoutStrip().refresh();
  if (window->isVisible()) window_.zoom().applyOpeningZoom();
  if (after) notice(*after, afterKind, afterSeconds);
  isOpeningAgain_ = false;
  log("editor: " + wanted.filename().string() + " on show with " +
      std::to_string(shown.document()->history().current.annotations.size()) + " mark(s)");
  return std::nullopt;
}

// Can be called without load, so it commits text and checks the pending reload itself.
std::optional<EditorLoading::LoadFailure> EditorLoading::showPicture(const std::filesystem::path& url,
                                                                     std::shared_ptr<EditorDocument> documentOnShow,
                                                                     std::shared_ptr<EditorDocument> handedIn) {
  EditorShownCapture& shown = window_.shown();
  shown.commitTextEditing();
  if (auto refusal = refusalAfterPendingReload()) return LoadFailure(*refusal);

  std::shared_ptr<EditorDocument> document = handedIn;
  if (!document) {
    // Opening comes before the teardown below: an error returns here with the old canvas and
    // document untouched.
    EditorDocument::Opened opened =
        documentOnShow ? documentOnShow->reopened() : EditorDocument::open(HeldCaptureFiles(url));
    if (auto* error = std::get_if<EditorError>(&opened)) return LoadFailure(*error);
    document = std::get<std::shared_ptr<EditorDocument>>(opened);
  }

  takeDownShownCapture();

  shown.show(document);
  laidAside_.reset();
  PictureFrame* frame = shown.pictureFrame();
  ZoomingScrollView* scrollView = window_.scrollView();
  scrollView->setDocumentView(frame);
  frame->refreshEdge(true);
  window_.wireShownCapture(url);
  // A new canvas has to be given its lock from what the capture allows, for instance when the
  // picture comes from a later version or shares its marks.
  shown.canvas()->model().setLocked(!shown.takesEdits());

  const InterfaceLanguage language = currentInterfaceLanguage();
  if (const auto association = document->associationNoticeText()) notice(*association, NoticeKind::info, 7);
  // A picture from a later version gets that notice even if it is also shared; the two are not
  // shown together.
  if (document->isFromLaterVersion()) {
    notice(phrase("這張圖是用比較新的 Vorell 標註的。這一版不改它，免得蓋掉那些標註；複製和另存照常可以。",
                  "This picture was marked up with a newer Vorell. This one leaves it as it is, so as not to write "
                  "over those marks; it can still be copied and saved elsewhere.",
                  language),
           NoticeKind::info, 5);
  } else if (document->isSharedNow()) {
    notice(
        phrase(
            "唯讀：這裡有另一個擷取和這個擷取共用標註或剪輯。要編輯，請把這個擷取單獨拷貝到別的資料夾，在那裡編輯拷貝。"
            "這裡的檔案都不搬、不改名。",
            "Read-only: another capture here shares this capture's marks or cuts. To edit, copy this capture "
            "alone into another folder and edit the copy there. Nothing here is moved or renamed.",
            language),
        NoticeKind::warning, 7);
  }

  window_.showVideoControls(false);
  // Must follow the teardown, which stops any availability retry; scheduled earlier, this one
  // would be cancelled.
  if (document->captureFiles() && document->captureFiles()->sharingUncertain()) {
    window_.changesElsewhere().scheduleAvailabilityRetry();
  }
  if (window_.window()->isVisible()) shown.canvas()->setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

std::optional<EditorLoading::LoadFailure> EditorLoading::showVideo(
    const std::filesystem::path& url, std::shared_ptr<VorellPlatform::VideoSession> session, bool checksSharing) {
  VideoWorkbench& videos = window_.videos();
  if (!session) {
    // Without a given session the shelf supplies one, and its refusal returns before anything is
    // taken down.
    auto found = videos.shelf().sessionFor(url);
    if (auto* error = std::get_if<EditorError>(&found)) return LoadFailure(*error);
    session = std::get<std::shared_ptr<VorellPlatform::VideoSession>>(found);
  }
  takeDownShownCapture();
  laidAside_.reset();
  window_.shown().showVideo(url);
  videos.setLocked(false);
  videos.show(session, checksSharing);
  window_.showVideoControls(true);
  if (window_.window()->isVisible()) videos.views().timeline()->setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

// Goes straight to showVideo instead of load, so the held session itself is shown and is not
// replaced by one reopened from disk.
void EditorLoading::openHeldVideo(const std::shared_ptr<VorellPlatform::VideoSession>& session,
                                  const std::filesystem::path& url, std::function<void(bool)> report) {
  auto failure = showVideo(url, session, true);
  if (failure) {
    reportOpenFailure(*failure, url);
    report(false);
    return;
  }
  markOnShow(url);
  report(true);
}

// Returns true when the caller should stop and leave the capture up, false when the files differ
// and the caller must choose between reopening, recovering and a conflict notice.
bool EditorLoading::staysOnShow(HeldCapture::Standing standing, const std::filesystem::path& wanted,
                                const std::function<void()>& refreshAsHeld) {
  switch (standing) {
    case HeldCapture::Standing::asHeld:
      refreshAsHeld();
      window_.refreshToolBar();
      return true;
    case HeldCapture::Standing::temporarilyUnavailable:
      // Nothing can be told of the files now: what is on show stays, and the folder is tried
      // again every second.
      window_.changesElsewhere().noteStanding(HeldCapture::Standing::temporarilyUnavailable, wanted, {}, false);
      return true;
    case HeldCapture::Standing::changedElsewhere:
    case HeldCapture::Standing::inConflict:
      break;
  }
  return false;
}

void EditorLoading::markOnShow(const std::filesystem::path& url) {
  window_.window()->setWindowTitle(QString::fromStdString(url.filename().string()));
  window_.strip()->history()->setMarkedURL(url);
}

void EditorLoading::takeDownShownCapture() {
  EditorShownCapture& shown = window_.shown();
  // The tool, style and hiding are read from the live capture, so they must be kept before clear
  // lets go of it.
  shown.keepChoices();
  // The flag is true for an ordinary leave and false when the same capture is being reopened or
  // its edits are being discarded.
  if (shown.videoURL()) window_.videos().putAway(!isOpeningAgain_ && !window_.leaving().isDiscarding());
  // The document's callbacks stay: they check that it is still the one on show, and a
  // rebuilt window may already have taken it over.
  window_.changesElsewhere().stopAvailabilityRetry();
  window_.scrollView()->setDocumentView(nullptr);
  shown.clear();
}

// Gives a reason to refuse when the reload failed, a document is on show, it has unkept edits and
// they are not being discarded; otherwise gives nothing. settlePendingReload stands first in the
// condition so that it runs even with no document.
std::optional<EditorError> EditorLoading::refusalAfterPendingReload() {
  const std::shared_ptr<EditorDocument>& document = window_.document();
  if (window_.changesElsewhere().settlePendingReload() || !document || !document->hasUnkeptChanges() ||
      window_.leaving().isDiscarding()) {
    return std::nullopt;
  }
  return window_.shown().standing() == HeldCapture::Standing::temporarilyUnavailable
             ? EditorError::temporarilyUnavailable()
             : EditorError::inConflict();
}

// --- Failures, clearing and laying aside -------------------------------------------------------------

void EditorLoading::reportOpenFailure(const LoadFailure& error, const std::filesystem::path& url) {
  std::string name = url.filename().string();
  if (const auto* editorError = std::get_if<EditorError>(&error)) {
    const bool blocking =
        editorError->kind() == EditorError::Case::inConflict || editorError->kind() == EditorError::Case::unkeptChanges;
    const std::shared_ptr<EditorDocument>& document = window_.document();
    // These two errors concern the capture that cannot be left, not the one asked for. Example:
    // opening b.png while a.png holds conflicting edits gives a message that names a.png.
    if (blocking && document && document->hasUnkeptChanges()) {
      if (const auto location = window_.shown().location()) name = location->filename().string();
    }
  }
  const std::string text = failureText(error);
  notice(phrase("無法開啟 " + name + "：" + text, "Cannot open " + name + ": " + text, currentInterfaceLanguage()),
         NoticeKind::failure, 6);
}

// Returns without clearing when the pending reload fails and the document still has unkept edits,
// unless they are being discarded. Callers get no result, so they must not assume the window is
// empty afterwards.
void EditorLoading::clearShownCapture() {
  window_.shown().commitTextEditing();
  const std::shared_ptr<EditorDocument>& document = window_.document();
  if (!window_.changesElsewhere().settlePendingReload() && document && document->hasUnkeptChanges() &&
      !window_.leaving().isDiscarding()) {
    return;
  }
  // A reload still waiting belongs to the capture being cleared and must not run against whatever
  // is shown next.
  window_.changesElsewhere().dropPendingReload();
  takeDownShownCapture();
  laidAside_.reset();
}

void EditorLoading::layAsideCapture() {
  // Copied before the teardown, because the path is stored in laidAside_ after the capture on show
  // has been cleared.
  const auto url = window_.currentURL();
  const std::shared_ptr<EditorDocument>& document = window_.document();
  if (url && window_.shown().videoURL() && !window_.window()->isVisible()) {
    // A video's tracks and player wait for the window too; its session stays among the recent.
    const auto& session = window_.videos().session();
    // Unkept cuts keep the video in place, as unkept edits do for a picture below.
    if (session && session->hasUnkeptChanges()) return;
    // What became of its cuts was told when the window closed.
    window_.videos().putAway(false);
    takeDownShownCapture();
    laidAside_ = *url;
    return;
  }
  // A picture under recovery review also stays, since its combined edits would have to be worked
  // out again from the files.
  if (!url || !document || window_.window()->isVisible() || document->hasUnkeptChanges() ||
      document->isReviewingRecovery())
    return;
  // Steps to undo would go with the picture.
  const auto& history = document->history();
  if (history.canUndo() || history.canRedo()) return;
  takeDownShownCapture();
  // Set last, once the capture is down; showPicture, showVideo and clearShownCapture reset it, so
  // a remembered path does not outlive the next capture.
  laidAside_ = *url;
}

}  // namespace Vorell
