/*
 * Hands the capture on show out of the editor: to the clipboard, to a file, to the file browser or
 * to text reading. The picture paths that need its marks first go through settleBeforeHandout(),
 * which finishes text being typed and refuses when the document was reloaded or replaced
 * meanwhile. Failures that handleStandingError() takes over get no further notice here. Callbacks
 * that may run later hold the controller through a QPointer and do nothing once it is gone.
 */
#include "VorellApp/Editor/EditorVideos.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/PictureClipboard.h"
#include "VorellApp/Interface/FinderReveal.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

namespace Vorell {

namespace {

constexpr double copiedSeconds = 1.6;
constexpr double failureSeconds = 4;
constexpr double notDoneSeconds = 5;

// The kind is cast by its number, so EditorNotice::Kind and NoticeKind must keep matching values.
void tell(const EditorNotice& notice) {
  showNotice(QString::fromStdString(notice.text), static_cast<NoticeKind>(notice.kind), MessagePlace::bottom(),
             notice.seconds);
}

void tell(const std::string& traditionalChinese, const std::string& english, EditorNotice::Kind kind, double seconds) {
  tell(EditorNotice{phrase(traditionalChinese, english, currentInterfaceLanguage()), kind, seconds});
}

void tellNotDone() {
  tell(EditorNotice{ChangesElsewhere::notDoneText(), EditorNotice::Kind::warning, notDoneSeconds});
}

}  // namespace

// Returns true when the same document is still on show, no reload was pending before or after the
// text was committed, and the reload revision has not moved. A reload that was already waiting
// therefore refuses the hand-out even if committing the text cleared it, and the user has to ask
// again.
bool EditorWindowController::settleBeforeHandout() {
  // The document and revision are noted before the commit, since the commit itself can change
  // both.
  const auto noted = document_;
  const auto revision = reloadRevision();
  const bool wasPreparing = preparingPictureHandout_;
  const bool reloadWasPending = pendingReload() != nullptr;
  if (reloadWasPending) pendingReload()->reportsUnfinishedAction = true;
  preparingPictureHandout_ = true;

  // Committing may apply an edit, and applying may find the files changed and queue a reload.
  if (canvas_) canvas_->model().commitTextEditing();
  // With a reload still pending, it is run and the answer stays false. With another document on
  // show and an unchanged revision, no reload accounts for the swap, so the user is told here. If
  // the revision did move, nothing is said at this point.
  bool mayGoOn = false;
  if (const auto pending = pendingReload()) {
    // The reload tells the user itself.
    pending->reportsUnfinishedAction = true;
    reloadChanged(pending);
  } else if (document_ == noted) {
    mayGoOn = !reloadWasPending && reloadRevision() == revision;
  } else if (reloadRevision() == revision) {
    tellNotDone();
  }
  // Put back to its earlier value rather than to false, so a nested call does not end the outer
  // call's preparation.
  preparingPictureHandout_ = wasPreparing;
  return mayGoOn;
}

std::variant<PictureCopy::Representation, EditorError> EditorWindowController::pictureRepresentation() {
  if (!document_) return EditorError::changedElsewhere();
  return PictureCopy::representation(*document_);
}

// With `announce` false the success notice is left out, but a failure to draw the picture is still
// told.
void EditorWindowController::copyPicture(bool announce) {
  if (!settleBeforeHandout() || !document_) return;
  auto drawn = pictureRepresentation();
  if (const auto* error = std::get_if<EditorError>(&drawn)) {
    if (handleStandingError(*error)) return;
    tell("沒有複製：這張圖無法和標註合成。剪貼簿沒有變。",
         "Nothing was copied: the picture could not be put together with its marks. The clipboard is as it was.",
         EditorNotice::Kind::failure, failureSeconds);
    return;
  }
  // The canvas model may carry its own pasteboard, which goes before the system one.
  MarksPasteboard* pasteboard = canvas_ ? canvas_->model().pasteboard() : nullptr;
  if (pasteboard == nullptr) pasteboard = &VorellPlatform::SystemPasteboard::general();
  if (!PictureClipboard::put(*pasteboard, std::get<PictureCopy::Representation>(drawn),
                             canvas_ ? &canvas_->model() : nullptr)) {
    log("editor: copy refused: the clipboard did not take the picture");
    return;
  }
  if (announce) tell("已複製到剪貼簿", "Copied to the clipboard", EditorNotice::Kind::success, copiedSeconds);
}

bool EditorWindowController::saveCopy(const std::shared_ptr<EditorDocument>& document,
                                      const std::filesystem::path& destination) {
  if (!settleBeforeHandout()) return false;
  // Settling can let another document come on show, and a caller may have held `document` for a
  // while, so it is compared after settling, not before.
  if (!document || document != document_) {
    tellNotDone();
    return false;
  }
  PictureCopy::Hooks hooks;
  hooks.beep = systemBeep;
  const auto outcome = PictureCopy::save(*document, destination, hooks);
  if (const auto* failed = std::get_if<PictureCopy::Failed>(&outcome)) {
    const auto* error = std::get_if<EditorError>(&failed->error);
    if (error && handleStandingError(*error)) return false;
  }
  // The outcome words its own notice, for a success and for a failure alike; the return value is
  // true for a saved copy alone.
  tell(PictureCopy::notice(outcome));
  return std::holds_alternative<PictureCopy::Saved>(outcome);
}

void EditorWindowController::chooseExport() {
  if (!settleBeforeHandout() || !document_) return;
  // The shared pointer keeps the document alive while the panel is open, even if the window moves
  // on to another capture. saveCopy() settles again at the end, since text may have been typed in
  // between.
  const std::shared_ptr<EditorDocument> document = document_;
  QPointer<EditorWindowController> self(this);
  // The copy saved is of the document the panel was opened for, checked again when it ends.
  auto chosen = [self, document](std::optional<std::filesystem::path> destination) {
    if (self && destination) self->saveCopy(document, *destination);
  };
  const EditorRecoveryInteraction& interaction = leaving().host().recoveryInteraction;
  if (interaction.destination) interaction.destination(document->currentURL(), false, window_, std::move(chosen));
}

void EditorWindowController::revealCapture() {
  // A document that reports a blank size is passed over, as is a window without a document.
  if (!document_ || document_->blankSize()) return;
  revealCapturesInFinder(QUrl::fromLocalFile(QFile::decodeName(document_->currentURL().c_str())), window_);
}

void EditorWindowController::copyVideoFile() {
  if (!videos_) return;
  QPointer<EditorWindowController> self(this);
  videos_->copyVideoFile([self](const std::filesystem::path& file) {
    if (self) self->copyVideoFileToPasteboard(file);
  });
}

void EditorWindowController::copyVideoFileToPasteboard(const std::filesystem::path& file) {
  if (!VorellPlatform::SystemPasteboard::general().writeFiles({file})) {
    log("editor: video file not copied: the clipboard did not take it");
    return;
  }
  tell("已拷貝影片檔案", "Video file copied", EditorNotice::Kind::success, copiedSeconds);
}

void EditorWindowController::readText() {
  // One reading runs at a time. The flag is set after settling, so a refused hand-out does not
  // block the next attempt.
  if (isReadingText_) return;
  if (!settleBeforeHandout() || !document_) return;
  isReadingText_ = true;
  refreshToolBar();
  showWorkingNotice(QString::fromStdString(phrase("正在讀取文字…", "Reading the text…", currentInterfaceLanguage())));

  QPointer<EditorWindowController> self(this);
  EditorTextReading::PictureHooks hooks;
  hooks.documentOnShow = [self] { return self ? self->document_ : nullptr; };
  hooks.standingError = [self](const EditorError& error) { return self && self->handleStandingError(error); };
  // Clearing the flag here lets the next reading start, so the reader has to call this on failure
  // as well as on success.
  hooks.ended = [self] {
    if (!self) return;
    self->isReadingText_ = false;
    self->refreshToolBar();
  };
  textReading.readPicture(document_, std::move(hooks));
}

}  // namespace Vorell
