#include "VorellApp/Editor/EditorCenter.h"

#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellCore/Library/RecentCaptures.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellPlatform/Process/FreeMemory.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace Vorell {

EditorCenter::EditorCenter(CaptureStore& store, SettingsStore& settings) : store_(store), settings_(settings) {}

EditorCenter::~EditorCenter() {
  *alive_ = false;
  if (editor_) editor_->onClose = nullptr;
}

void EditorCenter::attach(EditorWindowController& window) {
  std::weak_ptr<bool> alive = alive_;
  EditorCenter* center = this;
  window.onClose = [alive, center] {
    // After the close has finished, so that the count follows what is on screen.
    QTimer::singleShot(0, [alive, center] {
      if (alive.lock()) center->editorClosed();
    });
  };
  QPointer<EditorWindowController> asking(&window);
  window.onNeedsRecovery = [alive, center, asking] {
    if (alive.lock() && asking) center->windowNeedsRecovery(*asking);
  };
  window.setRecoveryInteraction(recovery);
  window.onQuitWaiting = [alive, center] {
    if (alive.lock() && center->onQuitWaiting) center->onQuitWaiting();
  };
  window.quitIsPending = [alive, center] { return alive.lock() && center->quitting(); };
  window.onShowLibrary = [alive, center] {
    if (alive.lock() && center->onShowLibrary) center->onShowLibrary();
  };
  window.onTrash = [alive, center](const CaptureItem& item) {
    if (alive.lock() && center->onTrash) center->onTrash(item);
  };
  window.onPresent = [alive, center](EditorWindowController& shown) {
    if (alive.lock()) center->present(shown);
  };
  if (onWindowMade) onWindowMade(window);
  window.refreshEditability();
}

void EditorCenter::editorClosed() {
  if (!isOpen_) return;
  isOpen_ = false;
  countedWindowClosed();
  // The closed window keeps its capture's place but not its decoded picture, unless the
  // user has steps to undo there, nor its screen buffers; showing the editor again opens the
  // same capture.
  if (!editor_ || editor_->window()->isVisible()) return;
  editor_->loading().layAsideCapture();
  editor_->window()->releaseScreenBuffers();
  // The allocator keeps what the picture and its marks held for its next requests unless asked;
  // off the main thread, as it walks the whole heap.
  QThreadPool::globalInstance()->start([] { VorellPlatform::returnFreeMemory(); });
}

void EditorCenter::present(EditorWindowController& window) {
  madeAhead_ = false;
  window.refreshHistory();
  if (!isOpen_) {
    isOpen_ = true;
    countedWindowOpened();
  }
  window.present(false);
}

void EditorCenter::open(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document) {
  openTransferred(url, std::move(document), nullptr);
}

void EditorCenter::openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                                   std::function<void(bool)> done) {
  if (quitting()) {
    showQuitBlocker();
    if (done) done(false);
    return;
  }
  const std::filesystem::path wanted = url.lexically_normal();
  if (editor_) {
    editor_->loading().openTransferred(wanted, std::move(document), std::move(done));
    return;
  }
  std::optional<EditorWindowController::LoadFailure> failure;
  auto window = std::make_unique<EditorWindowController>(wanted, store_, settings_, std::move(document), failure);
  if (failure) {
    window->loading().reportOpenFailure(*failure, wanted);
    if (done) done(false);
    return;
  }
  attach(*window);
  editor_ = std::move(window);
  present(*editor_);
  if (done) done(true);
}

void EditorCenter::rebuildForInterfaceChange() {
  if (!editor_) return;
  // While the window asks about leaving its capture, the rebuild waits for the answer.
  std::weak_ptr<bool> alive = alive_;
  EditorCenter* center = this;
  QPointer<EditorWindowController> window(editor_.get());
  editor_->leaving().setPendingRebuild([alive, center, window] {
    if (alive.lock() && window && center->editor_.get() == window) center->rebuildEditor(*window);
  });
  editor_->leaving().runPendingRebuild();
}

void EditorCenter::rebuildEditor(EditorWindowController& old) {
  const auto laidAside = old.loading().laidAsideCapture();
  const auto url = laidAside ? laidAside : old.currentURL();
  if (!url) return;
  const EditorWindowController::InterfaceState state = old.makeInterfaceState();
  // The frame's corner, not the inside's: a new window placed by its inside would land a
  // title bar's height lower.
  const QPoint corner = windowFrame(*old.window()).topLeft();
  const QSize size = old.window()->size();
  // The document on show goes over as it is, with whatever it holds that is not kept yet.
  std::optional<EditorWindowController::LoadFailure> failure;
  // The videos it holds go over too, unkept cuts and all.
  std::vector<std::shared_ptr<VorellPlatform::VideoSession>> videos = old.videos().shelf().recent();
  auto rebuilt = std::make_unique<EditorWindowController>(*url, store_, settings_, old.document(), failure, videos);
  if (failure) {
    // A window that shows nothing keeps quiet about a capture the user never asked for.
    if (!laidAside) old.loading().reportOpenFailure(*failure, *url);
    return;
  }
  old.onClose = nullptr;
  old.videos().closeAll();
  old.loading().clearShownCapture();
  old.window()->close();
  attach(*rebuilt);
  // The old window may be the one running this rebuild; it goes once the loop is back.
  std::shared_ptr<EditorWindowController> retired(editor_.release());
  QTimer::singleShot(0, [retired] {});
  editor_ = std::move(rebuilt);
  editor_->window()->resize(size);
  editor_->window()->move(corner);
  if (isOpen_) editor_->present(true);
  editor_->applyInterfaceState(state);
  if (laidAside) editor_->loading().layAsideCapture();
}

bool EditorCenter::showEditor() {
  // Nothing opens while a quit is under way, with or without a capture on show.
  if (quitting()) {
    showQuitBlocker();
    return false;
  }
  if (editor_ && editor_->currentURL()) {
    editor_->loading().showAgain();
    return true;
  }
  // A window made ahead goes to the newest capture instead, below, and so does one whose
  // capture was removed since it closed.
  if (editor_ && !madeAhead_ && editor_->loading().laidAsideCapture()) {
    const std::filesystem::path closedOn = *editor_->loading().laidAsideCapture();
    std::error_code missing;
    if (std::filesystem::exists(closedOn, missing)) {
      editor_->loading().openCapture(closedOn);
      return true;
    }
  }
  return openNewestFrom(0);
}

bool EditorCenter::openNewestFrom(std::size_t place) {
  auto listed = store_.items(place + 1);
  const auto* items = std::get_if<std::vector<CaptureItem>>(&listed);
  if (items == nullptr || items->size() <= place) return false;
  std::weak_ptr<bool> alive = alive_;
  openTransferred((*items)[place].url, nullptr, [this, alive, place](bool shown) {
    // A capture that cannot be opened is named in its notice; the window still comes up on the
    // newest one that opens, so that the strip and the menus are in reach.
    if (shown || !alive.lock() || quitting() || place + 1 >= RecentCaptures::listed) return;
    openNewestFrom(place + 1);
  });
  return true;
}

void EditorCenter::prepareEditor() {
  if (editor_) return;
  auto listed = store_.items(1);
  const auto* items = std::get_if<std::vector<CaptureItem>>(&listed);
  if (items == nullptr || items->empty()) return;
  std::optional<EditorWindowController::LoadFailure> failure;
  auto window = std::make_unique<EditorWindowController>(items->front().url, store_, settings_, nullptr, failure);
  if (failure) return;
  attach(*window);
  editor_ = std::move(window);
  madeAhead_ = true;
  // Made ahead, the window keeps only itself ready: a decoded picture nobody looks at would
  // double what an idle program holds. The newest capture is decoded when the editor is asked for.
  editor_->loading().layAsideCapture();
  QThreadPool::globalInstance()->start([] { VorellPlatform::returnFreeMemory(); });
}

void EditorCenter::captureMade() {
  // Once captures are being taken, the decoded picture of a window made ahead is soon not the
  // newest, and beside the capture on the clipboard it would double what the program holds.
  // Until it is first shown, such a window keeps only itself ready and then opens the newest.
  if (editor_ && madeAhead_ && !isOpen_) editor_->loading().layAsideCapture();
}

}  // namespace Vorell
