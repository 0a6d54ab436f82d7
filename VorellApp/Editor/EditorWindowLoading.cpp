/*
 * Brings captures into the editor window and takes them out again. A request to open goes through
 * wayIn, which loads at once when the capture on show is asked for again without a document, and
 * otherwise hands the load to a Departure so that the present capture can be left first. load
 * settles which document to show, or that the one on show stays; showPicture then builds the
 * canvas and frame around it and connects their callbacks. A nullopt from either means no failure.
 * Tool, style and hiding choices pass from one canvas to the next through tool_, style_ and
 * hiding_.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorCanvasDocument.h"
#include "VorellApp/Editor/EditorVideos.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/RoomFade.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QPointer>

namespace Vorell {

namespace {

void notice(const std::string& text, NoticeKind kind, double seconds) {
  showNotice(QString::fromStdString(text), kind, MessagePlace::bottom(), seconds);
}

std::string errorText(const EditorError& error) {
  return error.errorDescription(currentInterfaceLanguage());
}

}  // namespace

// --- The ways in -------------------------------------------------------------------------------

void EditorWindowController::openCapture(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document) {
  // The report can come after the controller is deleted, so it holds a QPointer, which then reads
  // null.
  QPointer<EditorWindowController> self(this);
  wayIn(url, std::move(document), true, [self](bool shown) {
    if (self && shown && self->onPresent) self->onPresent(*self);
  });
}

void EditorWindowController::openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                                             std::function<void(bool)> done) {
  QPointer<EditorWindowController> self(this);
  wayIn(url, std::move(document), true, [self, done = std::move(done)](bool shown) {
    if (self && shown && self->onPresent) self->onPresent(*self);
    if (done) done(shown && self);
  });
}

// Goes back through wayIn without leave to recover. If the files changed elsewhere while edits
// here are unkept, load gives the conflict notice and leaves the picture up, which still reports
// true and presents the window.
void EditorWindowController::showAgain() {
  const auto url = currentURL();
  if (!url) return;
  QPointer<EditorWindowController> self(this);
  wayIn(*url, nullptr, false, [self](bool shown) {
    if (self && shown && self->onPresent) self->onPresent(*self);
  });
}

void EditorWindowController::openFromHistory(const CaptureItem& item) {
  wayIn(item.url, nullptr, true, [](bool) {});
}

void EditorWindowController::wayIn(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                                   bool mayRecover, std::function<void(bool)> report) {
  if (quitIsPending()) {
    if (onNeedsRecovery) onNeedsRecovery();
    report(false);
    return;
  }
  availabilitySuspended_ = false;
  // Normalising works on the text alone: a/./b/../c.png becomes a/c.png, without a look at the
  // disk or at links.
  const std::filesystem::path wanted = url.lexically_normal();

  // The capture on show asked for again is looked at anew, never left first.
  if (!document && currentLocation() && isSameCapture(wanted)) {
    if (auto failure = load(wanted, nullptr, true, mayRecover)) {
      reportOpenFailure(*failure, wanted);
      report(false);
      return;
    }
    report(true);
    return;
  }

  QPointer<EditorWindowController> self(this);
  // The first callback loads once the capture on show may be left; the second answers false.
  // Recovery is off because it joins edits to the capture on show, and this path leaves that one.
  auto departure = std::make_shared<Departure>(
      [self, wanted, document, report] {
        if (!self) return;
        if (auto failure = self->load(wanted, document, true, false)) {
          self->reportOpenFailure(*failure, wanted);
          report(false);
          return;
        }
        report(true);
      },
      [report] { report(false); });
  departure->carriesDocument = document != nullptr;
  setDeparture(std::move(departure));
}

// Compares with the path the capture was opened by, its present location and its file identity, so
// the name alone does not decide. The Vorell:: is required: inside the class this member hides the
// free function of the same name.
bool EditorWindowController::isSameCapture(const std::filesystem::path& wanted) const {
  const auto location = currentLocation();
  if (!location) return false;
  const std::filesystem::path opened = currentURL().value_or(*location);
  return Vorell::isSameCapture(wanted, opened, currentIdentity(), *location);
}

// --- Loading -----------------------------------------------------------------------------------

std::optional<EditorWindowController::LoadFailure> EditorWindowController::load(
    const std::filesystem::path& url, std::shared_ptr<EditorDocument> handedIn, bool /*checksSharing*/,
    bool mayRecover) {
  // Text still being typed enters the document first, so that the checks for unkept edits below
  // count it.
  if (canvas_) canvas_->model().commitTextEditing();
  const std::filesystem::path wanted = url.lexically_normal();
  const bool same = currentLocation() && isSameCapture(wanted);
  // The call runs before same is tested, so a pending reload is settled for the same capture too.
  // A refusal does not end the load here in that case, as the inspection below deals with that
  // capture.
  if (auto refusal = refusalAfterPendingReload(); refusal && !same) return LoadFailure(*refusal);

  std::shared_ptr<EditorDocument> toShow = handedIn;
  std::shared_ptr<EditorDocument> onShow;
  std::optional<std::string> after;
  NoticeKind afterKind = NoticeKind::info;
  double afterSeconds = 5;

  // Asking again for the capture on show compares it with its files, and the result decides
  // between leaving it, reopening it and joining both sides' edits. A handed-in document or a
  // discard skips the comparison.
  if (same && !handedIn && !isDiscardingForDeparture() && document_) {
    EditorDocument::Inspection inspection = document_->inspect();
    switch (inspection.standing) {
      case HeldCapture::Standing::asHeld:
        if (canvas_) canvas_->model().setLocked(!pictureTakesEdits());
        refreshToolBar();
        return std::nullopt;
      case HeldCapture::Standing::temporarilyUnavailable:
        // Nothing can be told of the files now: what is on show stays, and the folder is tried
        // again every second.
        noteStanding(HeldCapture::Standing::temporarilyUnavailable, wanted, {}, false);
        return std::nullopt;
      case HeldCapture::Standing::changedElsewhere:
      case HeldCapture::Standing::inConflict:
        break;
    }
    // With no unkept edits here there is nothing to join, so the document is reopened from what
    // the inspection found. The notice text waits in after until the picture is up.
    if (!inspection.hasUnkeptChanges) {
      auto reopened = document_->afterInspection(inspection);
      if (auto* error = std::get_if<EditorError>(&reopened)) return LoadFailure(*error);
      toShow = std::get<std::shared_ptr<EditorDocument>>(reopened);
      after = errorText(EditorError::changedElsewhere());
    } else if (!mayRecover) {
      // Without leave to recover, the picture and its edits stay, and the empty return counts as
      // shown to the caller.
      notice(errorText(EditorError::inConflict()), NoticeKind::failure, 6);
      return std::nullopt;
    } else {
      auto recovering = document_->openRecovering(inspection);
      if (auto* error = std::get_if<EditorError>(&recovering)) return LoadFailure(*error);
      toShow = std::get<std::shared_ptr<EditorDocument>>(recovering);
      after = phrase("已帶回兩邊的編輯，遮蔽和剪掉的部分都留下。尚未存檔，請先看過，再另存一份。",
                     "Both copies' edits are here, keeping what either hides or cuts. They are not saved yet. "
                     "Review them, then save a copy.",
                     currentInterfaceLanguage());
      afterKind = NoticeKind::warning;
      afterSeconds = 6;
    }
  } else if (same && !handedIn && isDiscardingForDeparture()) {
    // With toShow empty, showPicture below gets the document on show and calls reopened() on it.
    toShow = nullptr;
  } else if (!same && !isDiscardingForDeparture() && document_) {
    // Another file now sits at the name on show while the capture on show holds unkept edits.
    if (document_->url().lexically_normal() == wanted && document_->hasUnkeptChanges()) {
      notice(errorText(EditorError::inConflict()), NoticeKind::failure, 6);
      return std::nullopt;
    }
  }

  if (window_->isVisible()) fadeRoom();
  // True only while the same capture is being replaced; each way out below sets it back to false.
  isOpeningAgain_ = same;
  if (same) onShow = document_;

  if (CaptureStore::kindOf(wanted) == CaptureItem::Kind::video) {
    isOpeningAgain_ = false;
    if (auto reason = videos_->show(wanted)) return LoadFailure(*reason);
    return std::nullopt;
  }
  // At most one of the two documents is passed. With neither, as for another capture picked from
  // the strip, showPicture opens the file itself.
  if (auto failure = showPicture(wanted, toShow ? nullptr : onShow, toShow)) {
    isOpeningAgain_ = false;
    return failure;
  }

  window_->setWindowTitle(QString::fromStdString(wanted.filename().string()));
  strip_->history()->setMarkedURL(wanted);
  refreshZoomReadout();
  // A hidden window is left without its zoom here; present applies it after showing the window.
  if (window_->isVisible()) zoom_->applyOpeningZoom();
  if (after) notice(*after, afterKind, afterSeconds);
  isOpeningAgain_ = false;
  log("editor: " + wanted.filename().string() + " on show with " +
      std::to_string(document_->history().current.annotations.size()) + " mark(s)");
  return std::nullopt;
}

std::optional<EditorWindowController::LoadFailure> EditorWindowController::showPicture(
    const std::filesystem::path& url, std::shared_ptr<EditorDocument> documentOnShow,
    std::shared_ptr<EditorDocument> handedIn) {
  // Repeated from load because the watch over changes elsewhere calls showPicture directly.
  if (canvas_) canvas_->model().commitTextEditing();
  if (auto refusal = refusalAfterPendingReload()) return LoadFailure(*refusal);

  std::shared_ptr<EditorDocument> document = handedIn;
  if (!document) {
    EditorDocument::Opened opened =
        documentOnShow ? documentOnShow->reopened() : EditorDocument::open(HeldCaptureFiles(url));
    if (auto* error = std::get_if<EditorError>(&opened)) return LoadFailure(*error);
    document = std::get<std::shared_ptr<EditorDocument>>(opened);
  }

  // The new document is in hand by now; the failures above return earlier and leave the old
  // capture on show. This call also stores the old canvas's tool, style and hiding, which the new
  // canvas receives below.
  takeDownShownCapture();

  document_ = document;
  laidAside_.reset();
  canvasDocument_ = std::make_shared<EditorCanvasDocument>(document);
  auto* canvas = new CanvasView(canvasDocument_);
  canvas->setObjectName(QStringLiteral("vorell.editor.canvas"));
  canvas_ = canvas;
  CanvasModel& model = canvas->model();
  model.setTool(tool_);
  model.setStyle(style_);
  model.setHiding(hiding_);

  auto* frame = new PictureFrame(canvas);
  frame->setObjectName(QStringLiteral("vorell.editor.pictureFrame"));
  pictureFrame_ = frame;
  if (const auto& crop = document->crop()) {
    frame->showPart(QRectF(crop->x, crop->y, crop->width, crop->height));
  }
  scrollView_->setDocumentView(frame);
  frame->refreshEdge(true);

  QPointer<EditorWindowController> self(this);
  // The document stores these callbacks, so a shared pointer to itself inside them would keep it
  // alive for good.
  std::weak_ptr<EditorDocument> weakDocument = document;
  document->onChange = [self, weakDocument] {
    // A document that was replaced may still report a change; the comparison drops it.
    if (self && weakDocument.lock() == self->document_) self->documentChanged();
  };
  document->onChangedElsewhere = [self, weakDocument, url](HeldCapture::Standing standing,
                                                           const std::vector<SharedAnnotation>& marks) {
    if (self) self->documentChangedElsewhere(weakDocument.lock(), url, standing, marks);
  };
  model.onSelectionChange = [self] {
    if (self) self->refreshToolBar();
  };
  model.onToolChange = [self] {
    if (self) self->refreshToolBar();
  };
  model.onCropFrameChange = [self] {
    if (self) self->refreshZoomReadout();
  };
  // The canvas's copy command tells the user only when it copies no marks: a copy of marks
  // is seen when they are pasted.
  model.onCopy = [self] {
    if (self) self->copyPicture(!self->canvas_ || self->canvas_->model().selectedIDs().empty());
  };
  model.onExport = [self] {
    if (self) self->chooseExport();
  };
  model.onRefused = [self] {
    if (self) self->explainRefusal();
  };
  model.setLocked(!pictureTakesEdits());

  const InterfaceLanguage language = currentInterfaceLanguage();
  if (const auto association = document->makeAssociationNotice()) notice(*association, NoticeKind::info, 7);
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

  for (QWidget* control : pictureControls_) control->setVisible(true);
  showToolControls(toolControls());
  scrollView_->setVisible(true);
  refreshToolBar();
  // Must come after takeDownShownCapture, which stops the retry; scheduled any earlier, this one
  // would be cancelled.
  if (document->captureFiles() && document->captureFiles()->sharingUncertain()) scheduleAvailabilityRetry();
  if (window_->isVisible()) canvas->setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

void EditorWindowController::takeDownShownCapture() {
  if (canvas_) {
    CanvasModel& model = canvas_->model();
    model.commitTextEditing();
    // Crop is not carried over. The tool in use before it is remembered instead, so the next
    // canvas does not start in the middle of cropping.
    tool_ = model.tool() == Tool::crop ? model.toolBeforeCrop() : model.tool();
    style_ = model.style();
    hiding_ = model.hiding();
  }
  // The document's callbacks stay: they check that it is still the one on show, and a
  // rebuilt window may already have taken it over.
  changes_->stopAvailabilityRetry();
  // The view is detached before the documents are released. canvas_ has to end up null, because
  // other methods test it before they use the canvas.
  scrollView_->setDocumentView(nullptr);
  document_.reset();
  canvasDocument_.reset();
  canvas_ = nullptr;
  pictureFrame_ = nullptr;
}

void EditorWindowController::documentChanged() {
  if (!document_) return;
  changes_->documentChanged(document_);
  refreshZoomReadout();
}

void EditorWindowController::fadeRoom() {
  Vorell::fadeRoom(roomView_);
}

// --- Failures, clearing and presenting -------------------------------------------------------------

void EditorWindowController::reportOpenFailure(const LoadFailure& error, const std::filesystem::path& url) {
  std::string name = url.filename().string();
  if (const auto* editorError = std::get_if<EditorError>(&error)) {
    // A conflict or unkept edits concern the capture on show, so the notice names that one. If
    // a.png holds unkept edits and a request for b.png is refused for them, the name given is
    // a.png, taken from its present location.
    const bool blocking =
        editorError->kind() == EditorError::Case::inConflict || editorError->kind() == EditorError::Case::unkeptChanges;
    if (blocking && document_ && document_->hasUnkeptChanges()) {
      if (const auto location = currentLocation()) name = location->filename().string();
    }
  }
  const std::string text = failureText(error);
  notice(phrase("無法開啟 " + name + "：" + text, "Cannot open " + name + ": " + text, currentInterfaceLanguage()),
         NoticeKind::failure, 6);
}

void EditorWindowController::clearShownCapture() {
  if (canvas_) canvas_->model().commitTextEditing();
  // settlePendingReload is tested first, so a reload that can be settled is settled in any case.
  // The capture stays only if it cannot be, edits are unkept and no discard is under way.
  if (!settlePendingReload() && document_ && document_->hasUnkeptChanges() && !isDiscardingForDeparture()) return;
  changes_->dropPendingReload();
  takeDownShownCapture();
  laidAside_.reset();
}

void EditorWindowController::layAsideCapture() {
  const auto url = currentURL();
  // The url test must come first: a url proves that document_ is set, and the later tests use it
  // unchecked.
  if (!url || window_->isVisible() || document_->hasUnkeptChanges() || document_->isReviewingRecovery()) return;
  // Steps to undo would go with the picture.
  const auto& history = document_->history();
  if (history.canUndo() || history.canRedo()) return;
  takeDownShownCapture();
  laidAside_ = *url;
}

void EditorWindowController::present(bool keepingPlace) {
  // Only a hidden window is moved, and before it is shown, so that it does not jump on screen.
  // With no screen found under the pointer it keeps its place.
  if (!keepingPlace && !window_->isVisible()) {
    if (const auto usable = screenUnderPointer()) {
      const PlacementScreens space = currentPlacementScreens();
      const QRectF placed =
          space.fromPlacement(placeWindow(false, space.toPlacement(QRectF(window_->frameGeometry())), *usable));
      window_->move(placed.topLeft().toPoint());
    }
  }
  comeForward();
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
  zoom_->applyOpeningZoom();
  refreshZoomReadout();
}

void EditorWindowController::refreshHistory() {
  auto listed = store_.items(60);
  std::vector<CaptureItem> items;
  if (auto* found = std::get_if<std::vector<CaptureItem>>(&listed)) items = std::move(*found);
  // An unchanged list is not rebuilt; just the mark moves to the capture on show. A failed listing
  // counts as an empty list.
  if (items != strip_->history()->items()) {
    strip_->refreshHistory(std::move(items));
  } else {
    strip_->history()->setMarkedURL(currentURL());
  }
  if (document_) {
    if (const auto association = document_->makeAssociationNotice()) notice(*association, NoticeKind::info, 7);
  }
}

// --- What is on show -------------------------------------------------------------------------------

std::optional<std::filesystem::path> EditorWindowController::currentURL() const {
  // A document with a blank size counts as no capture, so callers get no path for it.
  if (document_ && !document_->blankSize()) return document_->url();
  return std::nullopt;
}

std::optional<std::filesystem::path> EditorWindowController::currentLocation() const {
  // Asks the document for its present location, where currentURL gives the url it was opened by;
  // isSameCapture compares with both.
  if (document_ && !document_->blankSize()) return document_->currentURL();
  return std::nullopt;
}

std::optional<FileIdentity> EditorWindowController::currentIdentity() const {
  if (document_) return document_->openedIdentity();
  return std::nullopt;
}

HeldCapture::Standing EditorWindowController::currentStanding() const {
  if (!document_) return HeldCapture::Standing::asHeld;
  return document_->inspect().standing;
}

bool EditorWindowController::pictureTakesEdits() const {
  if (!document_) return true;
  if (document_->isFromLaterVersion()) return false;
  if (const auto& files = document_->captureFiles()) {
    const auto sharing = files->sharingAtOpen();
    if (sharing) {
      std::lock_guard lock(sharing->lock);
      // Unknown counts as shared: an empty value or true locks the picture, and only a known false
      // lets edits through.
      if (!sharing->lastKnown.has_value() || *sharing->lastKnown) return false;
    }
  }
  return true;
}

// --- The strip's requests ----------------------------------------------------------------------------

bool EditorWindowController::loadAfterRemoval(const CaptureItem& item) {
  return !load(item.url, nullptr, true, false).has_value();
}

void EditorWindowController::takeDownAndClose() {
  // Unlike clearShownCapture, this does not look at unkept edits, so they must be dealt with
  // before the call.
  takeDownShownCapture();
  window_->close();
}

void EditorWindowController::showLibrary() {
  if (onShowLibrary) onShowLibrary();
}

void EditorWindowController::trash(const CaptureItem& item) {
  if (onTrash) onTrash(item);
}

}  // namespace Vorell
