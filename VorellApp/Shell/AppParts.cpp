/*
 * Makes the application's working parts on demand and joins them to the delegate and to the quit.
 * A command goes through an accessor that tests its pointer, builds the part, wires its callbacks
 * and returns it. Reports to the delegate are made through a QPointer, so a late one finds null
 * once the delegate is gone. The capture coordinator, the recording and the editor centre also put
 * their own functions into the quit's QuitParts when they are made, so the quit asks the parts in
 * use. The editor centre and the library add themselves to the delegate's refreshCaptureLists as a
 * chain.
 */
#include "VorellApp/Shell/AppParts.h"

#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/FilePanel.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Library/LibraryWindowController.h"
#include "VorellApp/Updates/UpdateCenter.h"
#include "VorellApp/Recording/RecordingCoordinator.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellPlatform/Media/VideoExportStaging.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

namespace Vorell {
// Only keeps the reference. The delegate makes its quitting after the parts, so nothing here may
// ask for delegate.quitting() yet.
AppParts::AppParts(AppDelegate& delegate) : delegate_(delegate) {}

// Defined here, where the part types are complete: the header only declares them forward, and a
// unique_ptr needs the full type to delete its object.
AppParts::~AppParts() = default;

// Reads the pointers directly instead of calling the accessors, so asking for the state never
// makes a part. A part that has not been made counts as idle.
CommandState AppParts::commandState() const {
  CommandState state;
  state.captureBusy = coordinator_ && coordinator_->isBusy();
  state.recordingHeld = recording_ && recording_->session() != nullptr;
  state.recordingChoosesArea = recording_ && recording_->isSelecting();
  state.quitUnderWay = delegate_.quitting().underWay();
  return state;
}

// The folder is read from the settings once, when the store is made. The coordinators, the editor
// centre and the library are all given this same object, and store_ is declared before them so
// that it is destroyed after them.
CaptureStore& AppParts::store() {
  if (!store_) {
    store_ = std::make_unique<CaptureStore>(delegate_.settings().capturesFolderInUse());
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
    // Tests editors_ instead of calling editors(), so a capture alone does not make the editor
    // centre. An existing centre hears of the capture before the delegate does.
    coordinator_->onCaptureMade = [this, delegate] {
      if (editors_) editors_->captureMade();
      if (delegate) delegate->captureMade();
    };
    coordinator_->onCountdown = [delegate](std::optional<int> seconds) {
      if (delegate) delegate->countdownChanged(seconds);
    };
    coordinator_->onImageSaved = [delegate](const std::filesystem::path& file) {
      if (delegate) delegate->imageSaved(file);
    };
    // A sheet's marks that could not be kept go on in the editor with the document itself.
    coordinator_->onUnkeptPicture = [this](std::shared_ptr<EditorDocument> document, std::function<void(bool)> done) {
      // The quit's two flags are copied into the centre just before a document is opened, here as
      // in showEditor and openCapture. The centre holds copies, so without this step it would act
      // on the values of an earlier opening.
      editors().quitPending = delegate_.quitting().editorQuitPending();
      editors().isPreparingToQuit = delegate_.quitting().editorPreparingToQuit();
      // Copied before the call because the order in which arguments are evaluated is not fixed:
      // document->url() written beside std::move(document) could read a pointer already moved
      // from.
      const std::filesystem::path url = document->url();
      editors().openTransferred(url, std::move(document), std::move(done));
    };
    coordinator_->onMarkupQuitReview = [this](std::shared_ptr<EditorDocument> document,
                                              std::shared_ptr<EditorQuitReview> review,
                                              std::function<void(bool)> done) {
      editors().openMarkupQuitReview(std::move(document), std::move(review), std::move(done));
    };
    // The quit's functions below hold this plain pointer, so they may be called only while the
    // coordinator exists. They ask for the sheet again on each call, since it can open or close
    // between two steps of the quit.
    CaptureCoordinator* coordinator = coordinator_.get();
    QuitParts& quit = delegate_.quitting().quitParts();
    quit.quickMarkupOpen = [coordinator] { return coordinator->markup() != nullptr; };
    quit.quickMarkupHasUnsavedMarks = [coordinator] {
      return coordinator->markup() != nullptr && coordinator->markup()->handOver().hasUnsavedMarks();
    };
    quit.quickMarkupBeginQuitReview = [coordinator] {
      if (coordinator->markup()) coordinator->markup()->handOver().beginQuitReview();
    };
    // The quit goes on only when it gets an answer, so a sheet that has closed in the meantime is
    // answered with true at once: there is nothing left to review.
    quit.quickMarkupReviewForQuit = [coordinator](QuitParts::Answer answer) {
      if (const auto sheet = coordinator->markup()) {
        sheet->handOver().reviewForQuit(std::move(answer));
      } else {
        answer(true);
      }
    };
  }
  return *coordinator_;
}

// Without a coordinator no capture can be running, and none is made just to be told of the quit.
// The coordinator learns of the quit first, so it already knows when the open selection ends with
// no area chosen.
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
  recording().recordCommand();
}
// Resets the flag that AppQuitting::prepareForQuit sets when a quit finds a recording under way.
void AppParts::clearRecordingStoppedForQuit() {
  delegate_.quitting().clearRecordingStoppedForQuit();
}

// Follows the same pattern as coordinator(): made over the shared store, then wired to the
// delegate. Making it also replaces the quit's recordingHeld and finishRecordingThen, so from then
// on the quit asks this recording and waits for it to finish.
RecordingCoordinator& AppParts::recording() {
  if (!recording_) {
    recording_ = RecordingCoordinator::live(delegate_.settings(), store(), delegate_.hotkeys());
    QPointer<AppDelegate> delegate(&delegate_);
    recording_->onActiveChanged = [delegate](bool) {
      if (delegate) delegate->busyChanged();
    };
    recording_->onCapturingChanged = [delegate](bool isRecording) {
      if (delegate) delegate->recordingChanged(isRecording);
    };
    recording_->onVideoSaved = [delegate](const std::filesystem::path& file) {
      if (delegate) delegate->videoSaved(file);
    };
    RecordingCoordinator* recording = recording_.get();
    QuitParts& quit = delegate_.quitting().quitParts();
    quit.recordingHeld = [recording] { return recording->isActive(); };
    quit.finishRecordingThen = [recording](QuitParts::Done done) { recording->finishRecordingThen(std::move(done)); };
  }
  return *recording_;
}
EditorCenter& AppParts::editors() {
  if (!editors_) {
    editors_ = std::make_unique<EditorCenter>(store(), delegate_.settings());
    QPointer<AppDelegate> delegate(&delegate_);
    editors_->onShowLibrary = [delegate] {
      if (delegate) delegate->showLibrary();
    };
    editors_->onTrash = [delegate](const CaptureItem& item) {
      if (delegate) delegate->trashing().trashCapture(item);
    };
    // The menu bar is installed first, because the window's commands then adopt the one they find.
    editors_->onWindowMade = [delegate](EditorWindowController& window) {
      if (!delegate) return;
      installMainMenu(window.window(), delegate->settings(), delegate->mainMenuActions());
      window.commands().adoptMenuBar();
    };
    editors_->onQuitWaiting = [delegate] {
      if (delegate) delegate->quitting().showQuitWaiting();
    };
    connectQuitting(*editors_);
    // The editor's strip shows the folder as it is after every move to the Trash.
    EditorCenter* center = editors_.get();
    // Wraps the function already there instead of replacing it. If the library was made first, one
    // call reloads the library and then refreshes the strip; made the other way round, the order
    // is reversed. The earlier function may be empty and is therefore tested. Code that assigns
    // refreshCaptureLists afresh later would cut off the whole chain.
    auto earlier = std::move(delegate_.refreshCaptureLists);
    delegate_.refreshCaptureLists = [earlier, center] {
      if (earlier) earlier();
      // The window is looked up at each call, since the centre can exist before its editor window
      // does.
      if (EditorWindowController* editor = center->editor()) editor->refreshHistory();
    };
  }
  return *editors_;
}

// Gives the quit its view of the editor and of running video exports. The export functions capture
// nothing because they use the one shared Activity, while the others hold a plain pointer to the
// centre and so need it to exist when called.
void AppParts::connectQuitting(EditorCenter& center) {
  QPointer<AppDelegate> delegate(&delegate_);
  center.onQuitRecovery = [delegate] {
    // The editor's question comes forward in place of the quitting window.
    if (delegate) delegate->quitting().quitWaiting().close();
  };
  QuitParts& parts = delegate_.quitting().quitParts();
  EditorCenter* editors = &center;
  // Videos are saved from the editor: its exports are what a quit waits for.
  using Activity = VorellPlatform::VideoExportStaging::Activity;
  parts.videoExportsActive = [] { return Activity::shared().active(); };
  parts.whenExportsIdle = [](QuitParts::Done done) { Activity::shared().whenIdle(std::move(done)); };
  parts.dropExportWaits = [] { Activity::shared().forgetWaiters(); };
  // The sense is turned round: the centre says whether it is ready, the quit asks whether it is
  // held.
  parts.editorHoldsQuit = [editors] { return !editors->isReadyToQuit(); };
  parts.editorHoldsUnreviewedWork = [editors] { return editors->holdsUnreviewedWork(); };
  parts.editorExists = [editors] { return editors->editor() != nullptr; };
  parts.hasOpenLeavePrompt = [editors] { return editors->hasOpenLeavePrompt(); };
  parts.showQuitBlocker = [editors] { editors->showQuitBlocker(); };
  parts.cancelEditorQuit = [editors] { editors->cancelQuit(); };
  // Hands the editor the final answer to give and a way to wait for exports during its own step,
  // in addition to the wait AppQuitting makes before calling this. The wait is looked up in
  // quitParts() when it is needed, so it uses the function set at that time.
  parts.leaveForQuit = [editors, delegate](QuitParts::Answer answer) {
    editors->beginQuitStep(std::move(answer), [delegate](std::function<void()> next) {
      if (delegate) delegate->quitting().quitParts().whenExportsIdle(std::move(next));
    });
  };
}

bool AppParts::showEditor() {
  editors().quitPending = delegate_.quitting().editorQuitPending();
  editors().isPreparingToQuit = delegate_.quitting().editorPreparingToQuit();
  return editors().showEditor();
}

// Builds one filter from both extension lists, which hold extensions without the dot. With png and
// mp4 in them, the English filter would read "Images and videos (*.png *.mp4)".
void AppParts::runOpenPanel() {
  QStringList patterns;
  for (const auto* extensions : {&CaptureStore::imageExtensions(), &CaptureStore::videoExtensions()}) {
    for (const std::string& extension : *extensions)
      patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  }
  const QString kinds = phrase(u"圖片和影片", u"Images and videos", currentInterfaceLanguage());
  auto* panel = new QFileDialog(nullptr, QString(), QString::fromStdString(store().folder.string()),
                                kinds + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
  panel->setObjectName(QStringLiteral("openCapturePanel"));
  prepareFilePanel(*panel);
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  // The panel deletes itself on closing, so the callback below holds it through a QPointer and
  // tests that before reading the chosen file.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  comeForward();
  QPointer<AppDelegate> delegate(&delegate_);
  QPointer<QFileDialog> guard(panel);
  runModalPanel(panel, [delegate, guard](int result) {
    if (result != QDialog::Accepted || !delegate || !guard || guard->selectedFiles().isEmpty()) return;
    // Reaches the parts through the delegate instead of capturing this, so the one test of the
    // delegate covers the parts as well.
    delegate->parts().openCapture(guard->selectedFiles().front().toStdString());
  });
}
LibraryWindowController& AppParts::library() {
  if (!library_) {
    library_ = std::make_unique<LibraryWindowController>(store(), delegate_.settings().defaults());
    QPointer<AppDelegate> delegate(&delegate_);
    library_->onOpen = [delegate](const CaptureItem& item) {
      if (delegate) delegate->parts().openCapture(item.url);
    };
    library_->onTrash = [delegate](const CaptureItem& item) {
      if (delegate) delegate->trashing().trashCapture(item);
    };
    library_->onWindowMade = [delegate](QMainWindow& window) {
      if (delegate) installMainMenu(&window, delegate->settings(), delegate->mainMenuActions());
    };
    // After a move to the Trash or a change of the captures folder.
    LibraryWindowController* library = library_.get();
    // Joins the same chain as the editor centre does in editors(), keeping whatever was set
    // before.
    auto earlier = std::move(delegate_.refreshCaptureLists);
    delegate_.refreshCaptureLists = [earlier, library] {
      if (earlier) earlier();
      library->reload();
    };
  }
  return *library_;
}

void AppParts::showLibrary() {
  library().show();
}

// Does nothing before the library has been made: a library made later is built with the new
// language anyway.
void AppParts::rebuildLibrary() {
  if (library_) library_->rebuild();
}
void AppParts::openCapturesFolder() {
  // Made here so that a folder that cannot exist is told as such, not as a file manager failure.
  if (auto failure = store().createFolder()) {
    const std::string description = failure->description();
    const std::string text = phrase("無法開啟擷取資料夾：" + description,
                                    "Cannot open the captures folder: " + description, currentInterfaceLanguage());
    showNotice(QString::fromStdString(text), NoticeKind::failure, MessagePlace::bottom(), 3);
    return;
  }
  openFolderInFileManager(QUrl::fromLocalFile(QString::fromStdString(store().folder.string())), nullptr);
}
void AppParts::openCapture(const std::filesystem::path& file) {
  editors().quitPending = delegate_.quitting().editorQuitPending();
  editors().isPreparingToQuit = delegate_.quitting().editorPreparingToQuit();
  editors().open(file);
}
void AppParts::prepareEditor() {
  editors().prepareEditor();
}

void AppParts::rebuildEditor() {
  if (editors_) editors_->rebuildForInterfaceChange();
}

void AppParts::letEditorGo(const std::filesystem::path& file, Removal removal,
                           std::function<void(const EditorRemovalEnd&)> done) {
  EditorWindowController* editor = editors_ ? editors_->editor() : nullptr;
  if (editor == nullptr) {
    CommandParts::letEditorGo(file, std::move(removal), std::move(done));
    return;
  }
  editor->leaving().departForRemoval(file.lexically_normal(), std::move(removal), std::move(done));
}

void AppParts::toggleLauncher() {
  delegate_.flipLauncher();
}
SettingsWindowController& AppParts::settingsWindow() {
  if (!settingsWindow_) {
    QPointer<AppDelegate> delegate(&delegate_);
    // The four callbacks have the same form and are told apart only by position: suspend the
    // shortcuts, apply them again, rebuild the interface, apply the settings. Swapping two of them
    // would still compile.
    settingsWindow_ = std::make_unique<SettingsWindowController>(
        delegate_.settings(),
        [delegate] {
          if (delegate) delegate->globalShortcuts().suspendAll();
        },
        [delegate] {
          if (delegate) delegate->globalShortcuts().applyChange();
        },
        [delegate] {
          if (delegate) delegate->rebuildInterface();
        },
        [delegate] {
          if (delegate) delegate->applySettings();
        });
    settingsWindow_->onWindowMade = [delegate](QMainWindow& window) {
      if (delegate) installMainMenu(&window, delegate->settings(), delegate->mainMenuActions());
    };
    settingsWindow_->onShowWelcome = [delegate] {
      if (delegate) delegate->welcoming().showWelcome(Welcome::Page::hello);
    };
    settingsWindow_->updatesAvailable = [delegate] { return delegate && delegate->updates().center().isReady(); };
    // None means either that no newer version is known or that the delegate is gone. The reference
    // is into the update centre's own state, so the text is copied out before returning.
    settingsWindow_->updateKnown = [delegate]() -> std::optional<std::string> {
      if (!delegate) return std::nullopt;
      const std::optional<QString>& version = delegate->updates().center().watch->known.version;
      if (!version) return std::nullopt;
      return version->toStdString();
    };
    settingsWindow_->onCheckForUpdates = [delegate] {
      if (delegate) delegate->updates().center().checkNow();
    };
  }
  return *settingsWindow_;
}

// The explicit std::optional gives both arms of the choice a common type. None leaves the choice
// of pane to the controller.
void AppParts::presentSettingsWindow(bool onHelpPane) {
  settingsWindow().openOnPane(onHelpPane ? std::optional(SettingsWindowController::Pane::troubleshooting)
                                         : std::nullopt);
}

// Goes through the accessor, unlike rebuildLibrary and rebuildEditor, so the controller is made
// here if there was none.
void AppParts::rebuildSettingsWindow() {
  settingsWindow().makeAnew();
}

// Shows the current pane again so that it picks up changed values. Without a window there is
// nothing to refresh, and none is made.
void AppParts::refreshSettingsPane() {
  if (settingsWindow_ && settingsWindow_->window()) settingsWindow_->showSettingsPane(settingsWindow_->pane());
}

}  // namespace Vorell
