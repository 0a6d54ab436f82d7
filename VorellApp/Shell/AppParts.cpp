#include "VorellApp/Shell/AppParts.h"

#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Interface/FinderReveal.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QPointer>

namespace Vorell {
namespace {

void missing(const std::string& what) {
  log(AppParts::missingLine(what));
}

}  // namespace

std::string AppParts::missingLine(const std::string& what) {
  return "command: " + what + " is not in this build yet";
}

AppParts::AppParts(AppDelegate& delegate) : delegate_(delegate) {}

AppParts::~AppParts() = default;

CommandState AppParts::commandState() const {
  CommandState state;
  state.captureBusy = coordinator_ && coordinator_->isBusy();
  state.quitUnderWay = delegate_.quitUnderWay();
  return state;
}

CaptureStore& AppParts::store() {
  if (!store_) {
    store_ =
        std::make_unique<CaptureStore>(delegate_.settings().capturesFolder().value_or(CaptureStore::defaultFolder()));
  }
  return *store_;
}

CaptureCoordinator& AppParts::coordinator() {
  if (!coordinator_) {
    coordinator_ = CaptureCoordinator::live(delegate_.settings(), store(), delegate_.hotkeys());
    QPointer<AppDelegate> delegate(&delegate_);
    coordinator_->onBusyChanged = [delegate](bool) {
      if (delegate) delegate->captureBusyChanged();
    };
    coordinator_->onCaptureMade = [delegate] {
      if (delegate) delegate->captureMade();
    };
    coordinator_->onCountdown = [delegate](std::optional<int> seconds) {
      if (delegate) delegate->countdownChanged(seconds);
    };
    // onImageSaved stays unset until the editor exists; the coordinator then follows
    // a picture up with its notice alone, and a sheet's unsaved marks stay with the sheet.
    coordinator_->onUnkeptPicture = [](std::shared_ptr<EditorDocument> document, std::function<void(bool)> done) {
      log("markup: the editor cannot take " + document->url().filename().string() + " in this build");
      done(false);
    };
    coordinator_->onMarkupQuitReview = [](std::shared_ptr<EditorDocument> document, std::shared_ptr<QuitReview>,
                                          std::function<void(bool)> done) {
      log("markup: the editor cannot review the unkept marks of " + document->url().filename().string() +
          " in this build; the quit is called off");
      done(false);
    };
    CaptureCoordinator* coordinator = coordinator_.get();
    QuitParts& quit = delegate_.quitParts();
    quit.quickMarkupOpen = [coordinator] { return coordinator->markup() != nullptr; };
    quit.quickMarkupHasUnsavedMarks = [coordinator] {
      return coordinator->markup() != nullptr && coordinator->markup()->hasUnsavedMarks();
    };
    quit.quickMarkupBeginQuitReview = [coordinator] {
      if (coordinator->markup()) coordinator->markup()->beginQuitReview();
    };
    quit.quickMarkupReviewForQuit = [coordinator](QuitParts::Answer answer) {
      if (const auto sheet = coordinator->markup()) {
        sheet->reviewForQuit(std::move(answer));
      } else {
        answer(true);
      }
    };
  }
  return *coordinator_;
}

void AppParts::beginQuitting() {
  if (!coordinator_) return;
  coordinator_->beginQuitting();
  if (SelectionOverlay* overlay = coordinator_->overlay()) overlay->endSelection(std::nullopt);
}

void AppParts::resumeAfterQuitCancelled(const std::function<void(const std::filesystem::path&)>& opener) {
  if (coordinator_) coordinator_->resumeAfterQuitCancelled(opener);
}

void AppParts::captureImage(bool forcedMarkup) {
  coordinator().captureImage(forcedMarkup);
}
void AppParts::captureAfterDelay() {
  coordinator().captureAfterDelay();
}
void AppParts::grabText() {
  coordinator().grabText();
}
void AppParts::recordCommand() {
  missing("recording");
}
bool AppParts::showEditor() {
  return false;
}
void AppParts::runOpenPanel() {
  missing("the editor");
}
void AppParts::showLibrary() {
  missing("the library");
}
void AppParts::openCapturesFolder() {
  // Made here so that a folder that cannot exist is told as such, not as a file manager failure.
  if (auto failure = store().createFolder()) {
    const std::string description = failure->description();
    const std::string text = phrase("無法開啟擷取資料夾：" + description, "Cannot open the captures folder: " + description,
                                    currentInterfaceLanguage());
    showNotice(QString::fromStdString(text), NoticeKind::failure, MessagePlace::bottom(), 3);
    return;
  }
  openFolderInFinder(QUrl::fromLocalFile(QString::fromStdString(store().folder.string())), nullptr);
}
void AppParts::openCapture(const std::filesystem::path& file) {
  missing("the editor (" + file.filename().string() + ")");
}
void AppParts::toggleLauncher() {
  delegate_.flipLauncher();
}
void AppParts::presentSettingsWindow() {
  missing("the settings window");
}

}  // namespace Vorell
