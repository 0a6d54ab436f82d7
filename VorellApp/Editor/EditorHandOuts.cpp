/*
 * Hands what the editor shows to the outside: the picture to the clipboard or a saved copy, a
 * video file to the clipboard, the capture's place to the file manager, and its text to
 * recognition. Picture actions first pass settleBeforeHandout, which commits open text and stops
 * them if a reload gets in the way. Errors are offered to changesElsewhere() before a failure
 * notice is shown here. Callbacks that end later hold a QPointer and test it before touching this
 * object, and isReadingText_ spans a whole reading so that only one runs at a time.
 */
#include "VorellApp/Editor/EditorHandOuts.h"

#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/PictureClipboard.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/FileManagerReveal.h"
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

void tell(const EditorNotice& notice) {
  // The cast relies on EditorNotice::Kind and NoticeKind listing their values in the same order; a
  // change to one needs the same change in the other.
  showNotice(QString::fromStdString(notice.text), static_cast<NoticeKind>(notice.kind), MessagePlace::bottom(),
             notice.seconds);
}

void tell(const std::string& traditionalChinese, const std::string& english, EditorNotice::Kind kind, double seconds) {
  // The language is looked up when the notice is shown, so a switch of language takes effect with
  // the next one.
  tell(EditorNotice{phrase(traditionalChinese, english, currentInterfaceLanguage()), kind, seconds});
}

void tellNotDone() {
  tell(EditorNotice{ChangesElsewhere::notDoneText(), EditorNotice::Kind::warning, notDoneSeconds});
}

}  // namespace

EditorHandOuts::EditorHandOuts(EditorWindowController& window) : window_(window) {}

EditorHandOuts::~EditorHandOuts() = default;

// Returns true only if the document is the same as before the commit, no reload was waiting before
// or after it, and the reload revision has not moved.
bool EditorHandOuts::settleBeforeHandout() {
  ChangesElsewhere& changes = window_.changesElsewhere();
  const auto noted = window_.document();
  const auto revision = changes.reloadRevision();
  // The earlier value is restored at the end, so a nested call does not clear the flag for the
  // outer one.
  const bool wasPreparing = preparingPictureHandout_;
  const bool reloadWasPending = changes.pendingReload() != nullptr;
  // Marked before the commit, because the reload may no longer be pending afterwards and could not
  // be marked then.
  if (reloadWasPending) changes.pendingReload()->reportsUnfinishedAction = true;
  preparingPictureHandout_ = true;

  // Committing may apply an edit, and applying may find the files changed and queue a reload.
  window_.shown().commitTextEditing();
  bool mayGoOn = false;
  if (const auto pending = changes.pendingReload()) {
    // The reload tells the user itself.
    pending->reportsUnfinishedAction = true;
    changes.reloadChanged(pending);
  } else if (window_.document() == noted) {
    // The same document is not enough: if the revision was 7 before the commit and is 8 now, a
    // reload happened in between and the action stops.
    mayGoOn = !reloadWasPending && changes.reloadRevision() == revision;
  } else if (changes.reloadRevision() == revision) {
    // The document was replaced without a reload being counted, so no reload will tell the user
    // and the notice is given here.
    tellNotDone();
  }
  preparingPictureHandout_ = wasPreparing;
  return mayGoOn;
}

std::variant<PictureCopy::Representation, EditorError> EditorHandOuts::pictureRepresentation() {
  if (!window_.document()) return EditorError::changedElsewhere();
  return PictureCopy::representation(*window_.document());
}

void EditorHandOuts::copyPicture(bool announce) {
  // The document is tested after settling because settling also succeeds with none on show: null
  // before equals null after.
  if (!settleBeforeHandout() || !window_.document()) return;
  auto drawn = pictureRepresentation();
  if (const auto* error = std::get_if<EditorError>(&drawn)) {
    // True means the error has been dealt with there, so a second notice is left out.
    if (window_.changesElsewhere().handleStandingError(*error)) return;
    tell("沒有複製：這張圖無法和標註合成。剪貼簿沒有變。",
         "Nothing was copied: the picture could not be put together with its marks. The clipboard is as it was.",
         EditorNotice::Kind::failure, failureSeconds);
    return;
  }
  CanvasModel* model = window_.canvas() ? &window_.canvas()->model() : nullptr;
  // The canvas's own pasteboard is preferred, and the system one serves when there is no canvas or
  // it has none.
  MarksPasteboard* pasteboard = model ? model->pasteboard() : nullptr;
  if (pasteboard == nullptr) pasteboard = &VorellPlatform::SystemPasteboard::general();
  if (!PictureClipboard::put(*pasteboard, std::get<PictureCopy::Representation>(drawn), model)) {
    log("editor: copy refused: the clipboard did not take the picture");
    return;
  }
  if (announce) tell("已複製到剪貼簿", "Copied to the clipboard", EditorNotice::Kind::success, copiedSeconds);
}

bool EditorHandOuts::saveCopy(const std::shared_ptr<EditorDocument>& document,
                              const std::filesystem::path& destination) {
  if (!settleBeforeHandout()) return false;
  // The document asked for may have left the window since, so only the one still on show after
  // settling is saved.
  if (!document || document != window_.document()) {
    tellNotDone();
    return false;
  }
  PictureCopy::Hooks hooks;
  hooks.beep = systemBeep;
  const auto outcome = PictureCopy::save(*document, destination, hooks);
  if (const auto* failed = std::get_if<PictureCopy::Failed>(&outcome)) {
    const auto* error = std::get_if<EditorError>(&failed->error);
    // Only an EditorError can be a standing error; other failures go on to the ordinary notice
    // below.
    if (error && window_.changesElsewhere().handleStandingError(*error)) return false;
  }
  tell(PictureCopy::notice(outcome));
  // True means a file was written; a failed save has shown its notice but returns false.
  return std::holds_alternative<PictureCopy::Saved>(outcome);
}

void EditorHandOuts::chooseExport() {
  if (!settleBeforeHandout() || !window_.document()) return;
  // Sharing ownership keeps the document alive while the panel is open, so the pointer comparison
  // in saveCopy cannot match a new document at a reused address.
  const std::shared_ptr<EditorDocument> document = window_.document();
  QPointer<EditorHandOuts> self(this);
  // The copy saved is of the document the panel was opened for, checked again when it ends.
  auto chosen = [self, document](std::optional<std::filesystem::path> destination) {
    // No destination means nothing is saved. saveCopy settles again, because edits can be made
    // between opening the panel and its answer.
    if (self && destination) self->saveCopy(document, *destination);
  };
  const EditorRecoveryInteraction& interaction = window_.leaving().host().recoveryInteraction;
  if (interaction.destination)
    interaction.destination(document->currentURL(), false, window_.window(), std::move(chosen));
}

void EditorHandOuts::revealCapture() {
  const auto location = window_.shown().location();
  if (!location) return;
  // decodeName turns the file system's bytes into a QString, and fromLocalFile builds the URL so
  // that characters such as # stay part of the path.
  revealInFileManager(QUrl::fromLocalFile(QFile::decodeName(location->c_str())), window_.window());
}

void EditorHandOuts::copyVideoFile() {
  QPointer<EditorHandOuts> self(this);
  window_.videos().copyVideoFile([self](const std::filesystem::path& file) {
    if (self) self->copyVideoFileToPasteboard(file);
  });
}

void EditorHandOuts::copyVideoFileToPasteboard(const std::filesystem::path& file) {
  if (!VorellPlatform::SystemPasteboard::general().writeFiles({file})) {
    log("editor: video file not copied: the clipboard did not take it");
    return;
  }
  tell("已拷貝影片檔案", "Video file copied", EditorNotice::Kind::success, copiedSeconds);
}

void EditorHandOuts::readText() {
  if (isReadingText_) return;
  // A video goes its own way before settling, which concerns only the picture's text edits and
  // reloads.
  if (window_.shown().videoURL()) {
    readFrameText();
    return;
  }
  if (!settleBeforeHandout() || !window_.document()) return;
  // Set before the bar is refreshed, so that the bar already sees the reading under way.
  isReadingText_ = true;
  window_.refreshToolBar();
  showWorkingNotice(QString::fromStdString(phrase("正在讀取文字…", "Reading the text…", currentInterfaceLanguage())));

  QPointer<EditorHandOuts> self(this);
  EditorTextReading::PictureHooks hooks;
  // Looks up the document at the time of the call, not the one on show when the reading began.
  hooks.documentOnShow = [self] { return self ? self->window_.document() : nullptr; };
  hooks.standingError = [self](const EditorError& error) {
    return self && self->window_.changesElsewhere().handleStandingError(error);
  };
  hooks.ended = [self] {
    if (!self) return;
    // Without this reset every later readText would return at its first test and the menu item
    // would stay disabled.
    self->isReadingText_ = false;
    self->window_.refreshToolBar();
  };
  textReading.readPicture(window_.document(), std::move(hooks));
}

void EditorHandOuts::readFrameText() {
  QPointer<EditorHandOuts> self(this);
  const auto session = window_.videos().session();
  auto standingError = [self](const EditorError& error) {
    return self && self->window_.changesElsewhere().handleStandingError(error);
  };
  // Shows the failure only when the error was not taken as a standing one.
  auto refuse = [standingError](const EditorError& error) {
    if (!standingError(error)) {
      showNotice(
          QString::fromStdString(phrase("文字辨識失敗：" + failureText(error),
                                        "Text recognition failed: " + failureText(error), currentInterfaceLanguage())),
          NoticeKind::failure, MessagePlace::bottom(), 4);
    }
  };
  // These refusals come before isReadingText_ is set, so they have nothing to reset.
  if (!session) return refuse(EditorError::changedElsewhere());
  if (auto error = session->ensureAsHeld()) return refuse(*error);
  // Edit and source state are noted before the frame is fetched; the unchanged hook compares the
  // session with them later.
  const VideoEdit edit = session->currentEdit();
  const auto state = session->currentSourceState();
  if (!state) return refuse(EditorError::changedElsewhere());

  isReadingText_ = true;
  window_.refreshToolBar();
  showWorkingNotice(QString::fromStdString(phrase("正在讀取文字…", "Reading the text…", currentInterfaceLanguage())));
  EditorTextReading::FrameHooks hooks;
  hooks.frame = [self](std::function<void(EditorTextReading::FrameHooks::Frame)> done) {
    if (!self) return done(EditorError::changedElsewhere());
    self->window_.videos().playback().frameForReading([done](VideoPlayback::ReadingFrame frame) {
      // Turns the three possible results into what the reader accepts: an image that may be empty,
      // an editor error, or the media failure's text.
      if (auto* picture = std::get_if<std::optional<QImage>>(&frame)) return done(*picture);
      if (auto* error = std::get_if<EditorError>(&frame)) return done(*error);
      done(std::get<MediaFailure>(frame).text());
    });
  };
  // A weak reference, so that a reading under way does not keep a closed session alive.
  std::weak_ptr<VorellPlatform::VideoSession> read = session;
  hooks.unchanged = [self, read, edit, state]() -> std::optional<EditorError> {
    const auto shown = read.lock();
    // A session that is gone or no longer on show counts as changed, so text read from one video
    // is not taken for another's.
    if (!self || !shown || self->window_.videos().session() != shown) return EditorError::changedElsewhere();
    return shown->requireUnchanged(edit, state);
  };
  hooks.standingError = standingError;
  hooks.ended = [self] {
    if (!self) return;
    self->isReadingText_ = false;
    self->window_.refreshToolBar();
  };
  textReading.readFrame(std::move(hooks));
}

}  // namespace Vorell
