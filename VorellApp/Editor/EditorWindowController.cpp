/*
 * Builds the editor window and joins the parts that load, show, edit, lay out and hand out one
 * capture, a picture or a video. The constructor makes the parts, wires their callbacks, loads the
 * capture, then measures and places the window. After that, control comes back through callbacks:
 * a part reports a change, and the controller answers with refreshToolBar(), relayout() or a
 * refreshed readout. Lambdas that reach the controller later hold a QPointer and check it before
 * use. showsVideoControls_ chooses between the picture and the video layout.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Editor/EditorElsewhereWindow.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/HeldVideo.h"
#include "VorellApp/Editor/RoomFade.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/HeldVideoSession.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Editor/VideoWorkbenchEditing.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/Library/CaptureChanges.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>

#include <algorithm>

namespace Vorell {

namespace {

// The window's content: lays its parts out by the window's edges whenever it is resized.
class EditorContent : public QWidget {
public:
  std::function<void()> onLayout;

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onLayout) onLayout();
  }
};

// The places that show captures hold only weak references, so the window answers through a
// small stand-in that lives as long as the window.
class WindowPlace : public ShowsCaptures {
public:
  explicit WindowPlace(EditorWindowController* controller) : controller_(controller) {}
  std::vector<OpenCapture> openCaptures() const override {
    return controller_ ? controller_->shown().openCaptures() : std::vector<OpenCapture>{};
  }
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const override {
    return controller_ ? controller_->shown().heldThumbnail(capture) : std::nullopt;
  }

private:
  QPointer<EditorWindowController> controller_;
};

// What the departures learn of the window and do to it.
EditorLeaving::Host leavingHost(EditorWindowController* controller) {
  // Each hook copies this guarded pointer, because it may be called long after it was made.
  // Without a controller the hooks answer null, empty or false, except applyPendingReload, which
  // answers true: nothing is left to settle, so nothing holds the departure up.
  QPointer<EditorWindowController> self(controller);
  EditorLeaving::Host host;
  host.window = [self]() -> QWidget* { return self ? self->window() : nullptr; };
  host.recoveryInteraction = EditorRecoveryInteraction::standard();
  host.document = [self] { return self ? self->document() : nullptr; };
  host.heldVideos = [self] { return self ? self->heldVideos() : std::vector<std::shared_ptr<HeldVideo>>{}; };
  host.videoOnShow = [self] {
    return self && self->videos().session() ? self->heldVideo(self->videos().session()) : std::shared_ptr<HeldVideo>();
  };
  host.forgetVideos = [self](const std::vector<std::shared_ptr<HeldVideo>>& videos) {
    if (!self) return;
    std::vector<const VorellPlatform::VideoSession*> sessions;
    for (const auto& video : videos) {
      if (video) sessions.push_back(HeldVideoSessions::sessionOf(*video));
    }
    self->videos().shelf().forget(sessions);
  };
  host.finishTextEditing = [self] {
    if (self) self->shown().commitTextEditing();
  };
  host.applyPendingReload = [self] { return !self || self->changesElsewhere().settlePendingReload(); };
  host.startAvailabilityRetry = [self] {
    if (self) self->changesElsewhere().scheduleAvailabilityRetry();
  };
  host.saveVideoCopy = [self](const std::shared_ptr<HeldVideo>& video, const std::filesystem::path& destination,
                              std::function<void(bool)> done) {
    // done is told false at once when the window is gone, the video is not a HeldVideoSession or
    // no saveCopy is set. Otherwise it moves into saveCopy, which then has to report the outcome.
    const auto* held = dynamic_cast<const HeldVideoSession*>(video.get());
    if (!self || !held || !self->videos().saveCopy) return done(false);
    self->videos().saveCopy(held->session(), destination, std::move(done));
  };
  host.savePictureCopy = [self](const std::filesystem::path& destination) {
    return self && self->handOuts().saveCopy(self->document(), destination);
  };
  host.shownCapture = [self]() -> std::optional<std::pair<std::optional<FileIdentity>, std::filesystem::path>> {
    if (!self) return std::nullopt;
    const auto location = self->shown().location();
    if (!location) return std::nullopt;
    return std::make_pair(self->shown().identity(), *location);
  };
  host.leaveRemovedCapture = [self] {
    if (!self) return;
    // The neighbours are those of the strip as listed, which still holds the removed capture.
    if (self->strip()) self->strip()->showNeighbourAfterRemoval();
    // Asked again: showing a neighbour can load another capture or, through StripHost, close the
    // window, after which the controller may be gone.
    if (self) self->refreshHistory();
  };
  host.onNeedsRecovery = [self] {
    if (self && self->onNeedsRecovery) self->onNeedsRecovery();
  };
  host.onQuitWaiting = [self] {
    if (self && self->onQuitWaiting) self->onQuitWaiting();
  };
  host.quitIsPending = [self] { return self && self->quitIsPending && self->quitIsPending(); };
  return host;
}

}  // namespace

// What the recent captures beside the picture ask of the window.
class EditorWindowController::StripHost : public RecentCapturesHost {
public:
  explicit StripHost(EditorWindowController& window) : window_(window) {}

  std::optional<std::filesystem::path> shownCapture() const override { return window_.currentURL(); }
  void openFromHistory(const CaptureItem& item) override { window_.loading().openFromHistory(item); }
  bool loadAfterRemoval(const CaptureItem& item) override {
    // load() answers with the failure if there was one, so an empty answer turns into true.
    return !window_.loading().load(item.url, nullptr, true, false).has_value();
  }
  void takeDownAndClose() override {
    window_.loading().takeDownShownCapture();
    window_.window()->close();
  }
  void showLibrary() override {
    if (window_.onShowLibrary) window_.onShowLibrary();
  }
  void trash(const CaptureItem& item) override {
    if (window_.onTrash) window_.onTrash(item);
  }
  void layoutWorkspace(double) override { window_.relayout(); }

private:
  EditorWindowController& window_;
};

// --- Construction ----------------------------------------------------------------------------

EditorWindowController::EditorWindowController(
    const std::filesystem::path& url, CaptureStore& store, SettingsStore& settings,
    std::shared_ptr<EditorDocument> document, std::optional<LoadFailure>& failure,
    const std::vector<std::shared_ptr<VorellPlatform::VideoSession>>& recentVideos)
    : settings_(settings), store_(store) {
  // The order counts. shown_ takes a pointer to the workbench, changes_ is given elsewhereWindow_,
  // frame_ is given the window, and buildContent() uses videos_ and stripHost_, so each is made
  // before its user. Parts that take *this get a controller still being built.
  videos_ = std::make_unique<VideoWorkbench>(&settings_);
  installVideoEditing(*videos_);
  videos_->shelf().addRecentSessions(recentVideos);
  shown_ = std::make_unique<EditorShownCapture>();
  shown_->setVideos(videos_.get());
  loading_ = std::make_unique<EditorLoading>(*this);
  handOuts_ = std::make_unique<EditorHandOuts>(*this);
  commands_ = std::make_unique<EditorCommands>(*this);
  elsewhereWindow_ = std::make_unique<EditorElsewhereWindow>(*this);
  changes_ = std::make_unique<ChangesElsewhere>(*elsewhereWindow_);
  leaving_ = EditorLeaving::make(leavingHost(this));
  stripHost_ = std::make_unique<StripHost>(*this);
  window_ = new EditorWindow(*this);
  frame_ = std::make_unique<EditorWindowFrame>(*window_, settings_);
  window_->setCentralWidget(buildContent());
  installWindowChrome(window_, window_->centralWidget());
  wireVideos();

  // Paste follows what the clipboard holds.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    QObject::connect(clipboard, &QClipboard::dataChanged, commands_.get(), &EditorCommands::validateMenus);
  }

  place_ = std::make_shared<WindowPlace>(this);
  OpenCaptures::shared().registerPlace(place_);

  failure = loading_->load(url, std::move(document), true, false);
  // On failure the window exists but has not been measured, placed or shown, so the caller has to
  // look at failure before it uses the controller.
  if (failure) return;

  // The bar must fit the widest picture layout and the video layout alike.
  const bool isVideo = showsVideoControls_;
  // Measured with the controls filled in for what is on show.
  refreshToolBar();
  minimumContentWidth_ = toolBar_->widestWidth();
  window_->setMinimumSize(static_cast<int>(minimumContentWidth_),
                          static_cast<int>(EditorWindowFrame::minimumContentHeight));
  // A video asks for a frame of 1220 by 690, a picture goes by its own size; both pass on the
  // minimum width found above.
  frame_->place(isVideo ? std::optional<QSizeF>(QSizeF(1220, 690)) : shown_->pictureSize(), minimumContentWidth_);
  useHoverTipsIn(window_->centralWidget());
  refreshHistory();
  frame_->startKeeping();
  refreshToolBar();
}

EditorWindowController::~EditorWindowController() {
  // EditorWindow turns WA_DeleteOnClose off, so the window is deleted here. The body of a
  // destructor runs before the members go, so events sent while hiding still find the parts they
  // are passed to.
  if (window_ != nullptr) {
    window_->hide();
    delete window_;
  }
}

QWidget* EditorWindowController::buildContent() {
  auto* content = new EditorContent;
  content->setObjectName(QStringLiteral("vorell.editor.content"));

  toolBar_ = std::make_unique<EditorToolBar>(*this, settings_);

  scrollView_ = new ZoomingScrollView;
  scrollView_->setObjectName(QStringLiteral("vorell.editor.scrollView"));
  // The empty deleter lets EditorZoom hold settings_ as a shared pointer without owning it; the
  // store belongs to whoever passed it in and has to outlive this controller.
  zoom_ = std::make_unique<EditorZoom>(scrollView_, std::shared_ptr<SettingsStore>(&settings_, [](SettingsStore*) {}));
  QPointer<EditorWindowController> self(this);
  scrollView_->wheelZooms = [self](Qt::KeyboardModifiers modifiers, bool isGesture) {
    return self && self->zoom_->wheelZooms(modifiers, isGesture);
  };
  SettingsStore* settings = &settings_;
  // Reads the setting at each call, so a changed wheel step takes effect without rewiring.
  scrollView_->wheelStep = [settings] { return settings->editorWheelStep(); };
  scrollView_->onZoom = [self] {
    if (self) self->readoutStrip_->refresh();
  };
  zoom_->onZoomChanged = [self] {
    if (self) self->readoutStrip_->refresh();
  };
  zoom_->layoutWorkspace = [self] {
    if (self) self->relayout();
  };
  QObject::connect(scrollView_, &ZoomingScrollView::magnificationEnded, this, [self] {
    if (self) self->readoutStrip_->refresh();
  });
  QObject::connect(scrollView_, &ZoomingScrollView::boundsChanged, this, [self] {
    if (self && self->shown_->pictureFrame()) self->shown_->pictureFrame()->refreshEdge(false);
  });

  // The pane is only the glass behind the room: roomView_ is its sibling, not its child, and
  // relayout_ lays it one pixel inside the pane's edges.
  auto* paneFill = new GlassFill(glassFillColor());
  paneFill->setCornerRadius(18);
  auto* paneInside = new QWidget;
  pinToEdges(paneInside, paneFill, 0);
  auto* pane = new GlassPiece(false, 18);
  pane->setContentView(paneFill);
  pane->setObjectName(QStringLiteral("vorell.editor.roomPane"));
  roomPane_ = pane;

  roomView_ = new QWidget;
  roomView_->setObjectName(QStringLiteral("vorell.editor.room"));
  // The scroll view for pictures is pinned to the room, while the video stage shares the room and
  // gets its geometry by hand in relayout_. showVideoControls() shows one and hides the other.
  pinToEdges(scrollView_, roomView_, 0);
  VideoStage* stage = videos_->views().stage();
  stage->setParent(roomView_);
  stage->hide();
  zoom_->room = roomView_;

  // Made inside the window: made alone, it would flash up as a window of its own.
  strip_ = new RecentCapturesStrip(stripHost_.get(), settings_.sharedDefaults(), content);
  strip_->history()->onTrash = [self](const CaptureItem& item) {
    if (self && self->onTrash) self->onTrash(item);
  };

  readoutStrip_ = std::make_unique<EditorReadoutStrip>(*this);

  QWidget* glassBar = toolBar_->view();
  QWidget* readoutCapsule = readoutStrip_->view();
  QWidget* videoStrip = videos_->views().strip();
  // Among siblings the one parented later lies on top. strip_ was given its parent first and would
  // end up under the rest, hence its raise() below.
  roomPane_->setParent(content);
  roomView_->setParent(content);
  glassBar->setParent(content);
  // Over the room and the bar, as the pieces that follow lie over it.
  strip_->raise();
  readoutCapsule->setParent(content);
  videoStrip->setParent(content);
  videoStrip->hide();

  // Kept as a closure because it needs these local widgets. The other parts hang from the bar's
  // height, so the bar is fitted to the width before its height is asked for.
  relayout_ = [self, content, glassBar, readoutCapsule, videoStrip, stage] {
    if (!self) return;
    const QSize size = content->size();
    self->toolBar_->fitInto(size.width());
    const int barHeight = glassBar->sizeHint().height();
    glassBar->setGeometry(0, 0, size.width(), barHeight);
    const bool stripShown = !self->strip_->isHistoryHidden();
    const int stripWidth = self->strip_->width();
    self->strip_->setGeometry(size.width() - 10 - stripWidth, barHeight, stripWidth,
                              std::max(0, size.height() - barHeight - 10));
    // In a window 1220 wide with a strip 200 wide, the strip starts at 1010 and trailing is 218,
    // so the pane runs from 10 to 1002 and leaves a gap of 8. With the strip hidden, the pane ends
    // 10 short of the window's edge.
    const int trailing = stripShown ? stripWidth + 18 : 10;
    // A video's strip takes more room under the room than the picture's readout.
    const int roomBottom = self->showsVideoControls_ ? 88 : 52;
    // In a window 690 high with a bar of 60, a picture's pane is 690 - 60 - 52 = 578 high and a
    // video's 542. max() keeps the size from going negative in a window too small for the parts.
    const QRect paneRect(10, barHeight, std::max(0, size.width() - 10 - trailing),
                         std::max(0, size.height() - barHeight - roomBottom));
    self->roomPane_->setGeometry(paneRect);
    self->roomView_->setGeometry(paneRect.adjusted(1, 1, -1, -1));
    stage->setGeometry(QRect(QPoint(0, 0), self->roomView_->size()));
    const int stripHeight = std::max(68, videoStrip->sizeHint().height());
    // QRect::right() is left + width - 1, so the 1 is added back and the strip ends flush with the
    // pane. At a height of 68 in that window of 690 it starts at 612, 10 below the end of the
    // video's pane at 602.
    videoStrip->setGeometry(12, size.height() - 10 - stripHeight, std::max(0, paneRect.right() + 1 - 12), stripHeight);
    // The scroll view takes its size now, so that a zoom fitted right after sees it.
    if (QLayout* inside = self->roomView_->layout()) inside->activate();
    const QSize readout = readoutCapsule->sizeHint();
    readoutCapsule->setGeometry(12, size.height() - 10 - readout.height(), readout.width(), readout.height());
  };
  content->onLayout = [self] {
    if (self) self->relayout();
  };
  return content;
}

void EditorWindowController::relayout() {
  // Empty until buildContent() has set it, so earlier calls do nothing.
  if (relayout_) relayout_();
}

void EditorWindowController::fadeRoom() {
  // Qualified, since the member of the same name hides the free function here.
  Vorell::fadeRoom(roomView_);
}

void EditorWindowController::showVideoControls(bool isVideo) {
  // Set first, because relayout() reads it for the space under the room. The layout comes after
  // the parts have been shown or hidden.
  showsVideoControls_ = isVideo;
  toolBar_->showVideoControls(isVideo);
  toolBar_->showToolControls(toolBar_->toolControls());
  scrollView_->setVisible(!isVideo);
  videos_->views().stage()->setVisible(isVideo);
  videos_->views().strip()->setVisible(isVideo);
  readoutStrip_->view()->setVisible(!isVideo);
  relayout();
  refreshToolBar();
}

void EditorWindowController::wireVideos() {
  QPointer<EditorWindowController> self(this);
  VideoWorkbench& workbench = *videos_;
  workbench.onChange = [self] {
    if (self && self->toolBar_) self->refreshToolBar();
  };
  workbench.onProven = [self] {
    if (self && self->toolBar_) self->refreshToolBar();
  };
  // Needs no controller: the change is announced through the shared CaptureChanges rather than
  // handled here.
  workbench.onEdited = [](const std::filesystem::path& url) { CaptureChanges::shared().postCaptureChange(url); };
  workbench.onSaved = [self](const std::filesystem::path& url) {
    if (!self) return;
    // A failure to show the saved copy leaves the video on show; the save told its outcome.
    (void)self->loading_->load(url, nullptr, true, false);
    self->refreshHistory();
  };
  workbench.onFolderUnavailable = [self] {
    if (self) self->changes_->scheduleAvailabilityRetry();
  };
}

std::vector<std::shared_ptr<HeldVideo>> EditorWindowController::heldVideos() {
  std::vector<std::shared_ptr<VorellPlatform::VideoSession>> held = videos_->shelf().recent();
  if (videos_->session()) held.push_back(videos_->session());
  heldVideos_.keepOnly(held);
  std::vector<std::shared_ptr<HeldVideo>> unkept;
  for (const auto& session : videos_->heldSessions()) unkept.push_back(heldVideos_.standIn(session));
  return unkept;
}

// --- Wiring a capture put on show -------------------------------------------------------------

void EditorWindowController::wireShownCapture(const std::filesystem::path& url) {
  QPointer<EditorWindowController> self(this);
  const std::shared_ptr<EditorDocument>& document = shown_->document();
  // The document keeps these callbacks itself, so a shared pointer captured in them would form a
  // cycle and the document would never be freed.
  std::weak_ptr<EditorDocument> weakDocument = document;
  document->onChange = [self, weakDocument] {
    // A document that has left the window may still report changes; they are dropped. The null
    // check is needed as well, because two empty pointers compare equal.
    if (!self || weakDocument.lock() != self->document() || !self->document()) return;
    self->changes_->documentChanged(self->document());
    self->readoutStrip_->refresh();
  };
  document->onChangedElsewhere = [self, weakDocument, url](HeldCapture::Standing standing,
                                                           const std::vector<SharedAnnotation>& marks) {
    if (self) self->changes_->documentChangedElsewhere(weakDocument.lock(), url, standing, marks);
  };
  CanvasModel& model = shown_->canvas()->model();
  model.onSelectionChange = [self] {
    if (self) self->refreshToolBar();
  };
  model.onToolChange = [self] {
    if (self) self->refreshToolBar();
  };
  model.onCropFrameChange = [self] {
    if (self) self->readoutStrip_->refresh();
  };
  // The canvas's copy command tells the user only when it copies no marks: a copy of marks
  // is seen when they are pasted.
  model.onCopy = [self] {
    // With two marks selected the argument is false; with none, or without a canvas, it is true.
    if (self) self->handOuts_->copyPicture(!self->canvas() || self->canvas()->model().selectedIDs().empty());
  };
  model.onExport = [self] {
    if (self) self->handOuts_->chooseExport();
  };
  model.onRefused = [self] {
    if (self) self->changes_->explainRefusal();
  };
}

// --- The window as a whole -----------------------------------------------------------------------

void EditorWindowController::present(bool keepingPlace) {
  // A window already on screen stays where it is, whatever keepingPlace says.
  if (!keepingPlace && !window_->isVisible()) frame_->placeByPointer();
  comeForward();
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (CanvasView* canvas = shown_->canvas()) canvas->setFocus(Qt::OtherFocusReason);
  if (showsVideoControls_) videos_->views().timeline()->setFocus(Qt::OtherFocusReason);
  // Comes after show(), which delivers the resizes held back while the window was hidden, so the
  // zoom is worked out for a room already laid out.
  zoom_->applyOpeningZoom();
  readoutStrip_->refresh();
}

void EditorWindowController::refreshHistory() {
  auto listed = store_.items(60);
  std::vector<CaptureItem> items;
  if (auto* found = std::get_if<std::vector<CaptureItem>>(&listed)) items = std::move(*found);
  // An unchanged list is not handed over again; only the mark moves to the capture now on show.
  if (items != strip_->history()->items()) {
    strip_->refreshHistory(std::move(items));
  } else {
    strip_->history()->setMarkedURL(currentURL());
  }
  if (const std::shared_ptr<EditorDocument>& shownDocument = document()) {
    if (const auto association = shownDocument->associationNoticeText()) {
      showNotice(QString::fromStdString(*association), NoticeKind::info, MessagePlace::bottom(), 7);
    }
  }
}

void EditorWindowController::refreshEditability() {
  if (CanvasView* canvas = shown_->canvas()) canvas->model().setLocked(!shown_->takesEdits());
  refreshToolBar();
}

void EditorWindowController::refreshToolBar() {
  // Called after a change of selection, tool, lock or history: the menus and the crop state are
  // brought up to date before the bar is.
  commands_->validateMenus();
  followCrop();
  toolBar_->refresh(strip_->isHistoryHidden(), handOuts_->isReadingText());
}

void EditorWindowController::followCrop() {
  const std::shared_ptr<EditorDocument>& shownDocument = document();
  if (!canvas() || !shownDocument || !shown_->pictureFrame()) return;
  const PictureSize size = shownDocument->size();
  EditorZoom::CropState state;
  state.pictureSize = QSizeF(size.width, size.height);
  if (const auto& crop = shownDocument->crop()) state.crop = QRectF(crop->x, crop->y, crop->width, crop->height);
  state.cropToolActive = canvas()->model().tool() == Tool::crop;
  state.canvasLocked = canvas()->model().isLocked();
  zoom_->followCrop(state);
}

EditorWindowController::InterfaceState EditorWindowController::makeInterfaceState() const {
  InterfaceState state;
  // With a canvas, its model holds the live choices; without one, shown_ keeps them. state.canvas
  // is then left empty, and applyInterfaceState() takes that as the sign to restore nothing but
  // the choices.
  if (const CanvasView* canvas = shown_->canvas()) {
    const CanvasModel& model = canvas->model();
    state.canvas = model.editingState();
    state.tool = model.tool();
    state.style = model.style();
    state.hiding = model.hiding();
  } else {
    state.tool = shown_->tool();
    state.style = shown_->style();
    state.hiding = shown_->hiding();
  }
  state.zoom = scrollView_->magnification();
  state.origin = scrollView_->clipBounds().topLeft();
  return state;
}

void EditorWindowController::applyInterfaceState(const InterfaceState& state) {
  shown_->setChoices(state.tool, state.style, state.hiding);
  CanvasView* canvas = shown_->canvas();
  if (!canvas || !state.canvas) return;
  canvas->model().restoreEditingState(*state.canvas);
  if (document()) {
    // A kept zoom outside the range is pulled in: 12 becomes 8 and 0.01 becomes 0.05.
    scrollView_->setMagnification(std::clamp(state.zoom, 0.05, 8.0));
    readoutStrip_->refresh();
  }
  // Comes after the zoom, since the origin was read at that magnification.
  scrollView_->scrollToOrigin(state.origin);
  refreshToolBar();
}

void EditorWindowController::setRecoveryInteraction(EditorRecoveryInteraction interaction) {
  leaving_->host().recoveryInteraction = std::move(interaction);
}

bool EditorWindowController::settledForQuit(const QuitReview& review) {
  EditorLeaving& state = *leaving_;
  // Text is committed only once no departure is under way, and before the review is compared, so
  // that what was typed last is counted in. A pending reload that does not settle answers false as
  // well.
  if (state.hasPendingDeparture() || state.isResolving()) return false;
  shown_->commitTextEditing();
  if (state.host().applyPendingReload && !state.host().applyPendingReload()) return false;
  return state.isCoveredBy(review);
}

// --- Window events ---------------------------------------------------------------------------------------

void EditorWindowController::windowActivated() {
  refreshHistory();
  // Another program may have changed the capture while the window was in the background.
  changes_->checkCaptureOnShow();
  commands_->validateMenus();
}

void EditorWindowController::windowResized() {
  relayout();
  frame_->keep();
}

void EditorWindowController::windowMoved() {
  frame_->keep();
}

void EditorWindowController::windowClosing() {
  // Availability is suspended and the retry stopped first, so that neither sets in during the
  // steps below. Text is committed before the pending reload is settled, and video edits are kept
  // before onClose hears of the close.
  loading_->suspendAvailability();
  changes_->stopAvailabilityRetry();
  frame_->keep();
  shown_->commitTextEditing();
  changes_->settlePendingReload();
  videos_->playback().pause();
  videos_->keepEdits();
  // Runs inside EditorWindow::closeEvent(), which still uses the window afterwards, so a handler
  // must not delete the controller, and the window with it, on the spot.
  if (onClose) onClose();
}

void EditorWindowController::followAppearance() {
  toolBar_->followAppearance();
  readoutStrip_->followAppearance();
}

}  // namespace Vorell
