#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorVideos.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowChrome.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// The key the frame is kept under, as the settings carried over from earlier versions name it.
std::string frameKey() {
  return std::string("NSWindow Frame ") + EditorWindowController::frameName;
}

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
    return controller_ ? controller_->openCaptures() : std::vector<OpenCapture>{};
  }
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& capture) const override {
    return controller_ ? controller_->heldThumbnail(capture) : std::nullopt;
  }

private:
  QPointer<EditorWindowController> controller_;
};

}  // namespace

// --- The window ------------------------------------------------------------------------------

EditorWindow::EditorWindow(EditorWindowController& controller) : controller_(controller) {
  setObjectName(QStringLiteral("vorell.editor"));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void EditorWindow::releaseScreenBuffers() {
  if (isVisible()) return;
  // A new native window would be placed by its inside, a title bar's height lower.
  frameToRestore_ = frameGeometry().topLeft();
  destroy();
}

void EditorWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Sent before the native window is mapped, so the frame lands where it was.
  if (frameToRestore_ && windowHandle() != nullptr) windowHandle()->setFramePosition(*frameToRestore_);
  frameToRestore_.reset();
}

void EditorWindow::undo() {
  controller_.undo();
}
void EditorWindow::redo() {
  controller_.redo();
}
void EditorWindow::cut() {
  if (controller_.canvas()) controller_.canvas()->model().cut();
}
void EditorWindow::copy() {
  if (controller_.canvas()) controller_.canvas()->model().copy();
}
void EditorWindow::paste() {
  if (controller_.canvas()) controller_.canvas()->model().paste();
}
void EditorWindow::duplicateSelection() {
  if (controller_.canvas()) controller_.canvas()->model().duplicateSelection();
}
void EditorWindow::deleteSelection() {
  if (controller_.canvas()) controller_.canvas()->model().deleteSelection();
}
void EditorWindow::selectAll() {
  if (controller_.canvas()) controller_.canvas()->model().selectAll();
}
void EditorWindow::exportImage() {
  if (controller_.canvas()) controller_.canvas()->model().exportImage();
}
void EditorWindow::recognizeText() {
  if (controller_.readTextButton() && controller_.readTextButton()->isEnabled()) controller_.readTextButton()->click();
}
void EditorWindow::zoomIn() {
  controller_.zoomIn();
}
void EditorWindow::zoomOut() {
  controller_.zoomOut();
}
void EditorWindow::zoomToActualSize() {
  controller_.zoomToActualSize();
}
void EditorWindow::zoomToFit() {
  controller_.zoomToFit();
}
void EditorWindow::showPreviousCapture() {
  controller_.showPreviousCapture();
}
void EditorWindow::showNextCapture() {
  controller_.showNextCapture();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  controller_.windowWillClose();
  QMainWindow::closeEvent(event);
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  controller_.windowDidResize();
}

void EditorWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  controller_.windowDidMove();
}

void EditorWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) controller_.windowDidBecomeKey();
}

bool EditorWindow::event(QEvent* event) {
  if (event->type() == appearanceChangeEvent()) controller_.followAppearance();
  return QMainWindow::event(event);
}

// --- Pure rules ------------------------------------------------------------------------------

QSizeF EditorWindowController::defaultContentSize(std::optional<QSizeF> visibleScreen, std::optional<QSizeF> picture) {
  const QSizeF allowance =
      visibleScreen ? QSizeF(visibleScreen->width() * 0.6, visibleScreen->height() * 0.62) : QSizeF(768, 496);
  const QSizeF shown = picture.value_or(QSizeF(960, 540));
  // The width is raised to 720 on a small screen; the height is not, the minimum size sees to it.
  const double width = std::min(std::max(720.0, allowance.width()), std::max(720.0, shown.width() + 260));
  const double height = std::min(allowance.height(), std::max(480.0, shown.height() + 150));
  return {width, height};
}

// --- Construction ----------------------------------------------------------------------------

EditorWindowController::EditorWindowController(const std::filesystem::path& url, CaptureStore& store,
                                               SettingsStore& settings, std::shared_ptr<EditorDocument> document,
                                               std::optional<LoadFailure>& failure,
                                               std::shared_ptr<EditorVideos> videos)
    : store_(store), settings_(settings), videos_(videos ? std::move(videos) : EditorVideos::none()) {
  watchChangesElsewhere();
  window_ = new EditorWindow(*this);
  window_->setCentralWidget(buildContent());
  installWindowChrome(window_, window_->centralWidget());

  // Paste follows what the clipboard holds.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    QObject::connect(clipboard, &QClipboard::dataChanged, this, &EditorWindowController::validateMenus);
  }

  place_ = std::make_shared<WindowPlace>(this);
  OpenCaptures::shared().registerPlace(place_);

  failure = load(url, std::move(document), true, false);
  if (failure) return;

  measureBarWidths();
  window_->setMinimumSize(static_cast<int>(minimumContentWidth_), static_cast<int>(minimumContentHeight));
  placeWindowFrame();
  useHoverTipsIn(window_->centralWidget());
  refreshHistory();
  building_ = false;
  refreshToolBar();
}

EditorWindowController::~EditorWindowController() {
  if (window_ != nullptr) {
    window_->hide();
    delete window_;
  }
}

QWidget* EditorWindowController::buildContent() {
  auto* content = new EditorContent;
  content->setObjectName(QStringLiteral("vorell.editor.content"));

  buildToolBar();

  scrollView_ = new ZoomingScrollView;
  scrollView_->setObjectName(QStringLiteral("vorell.editor.scrollView"));
  zoom_ = std::make_unique<EditorZoom>(scrollView_, std::shared_ptr<SettingsStore>(&settings_, [](SettingsStore*) {}));
  QPointer<EditorWindowController> self(this);
  scrollView_->wheelZooms = [self](Qt::KeyboardModifiers modifiers, bool isGesture) {
    return self && self->zoom_->wheelZooms(modifiers, isGesture);
  };
  SettingsStore* settings = &settings_;
  scrollView_->wheelStep = [settings] { return settings->editorWheelStep(); };
  scrollView_->onZoom = [self] {
    if (self) self->refreshZoomReadout();
  };
  zoom_->onZoomChanged = [self] {
    if (self) self->refreshZoomReadout();
  };
  zoom_->layoutWorkspace = [self] {
    if (self && self->relayout_) self->relayout_();
  };
  QObject::connect(scrollView_, &ZoomingScrollView::magnificationEnded, this, [self] {
    if (self) self->refreshZoomReadout();
  });
  QObject::connect(scrollView_, &ZoomingScrollView::boundsChanged, this, [self] {
    if (self && self->pictureFrame_) self->pictureFrame_->refreshEdge(false);
  });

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
  pinToEdges(scrollView_, roomView_, 0);
  zoom_->room = roomView_;

  strip_ = new RecentCapturesStrip(this, settings_.sharedDefaults());
  strip_->history()->onTrash = [self](const CaptureItem& item) {
    if (self) self->trash(item);
  };

  readoutCapsule_ = buildReadoutStrip();

  roomPane_->setParent(content);
  roomView_->setParent(content);
  glassBar_->setParent(content);
  strip_->setParent(content);
  readoutCapsule_->setParent(content);

  relayout_ = [self, content] {
    if (!self) return;
    const QSize size = content->size();
    const int barHeight = self->glassBar_->sizeHint().height();
    self->glassBar_->setGeometry(0, 0, size.width(), barHeight);
    const bool stripShown = !self->strip_->isHistoryHidden();
    const int stripWidth = self->strip_->width();
    self->strip_->setGeometry(size.width() - 10 - stripWidth, barHeight, stripWidth,
                              std::max(0, size.height() - barHeight - 10));
    const int trailing = stripShown ? stripWidth + 18 : 10;
    const QRect paneRect(10, barHeight, std::max(0, size.width() - 10 - trailing),
                         std::max(0, size.height() - barHeight - 52));
    self->roomPane_->setGeometry(paneRect);
    self->roomView_->setGeometry(paneRect.adjusted(1, 1, -1, -1));
    // The scroll view takes its size now, so that a zoom fitted right after sees it.
    if (QLayout* inside = self->roomView_->layout()) inside->activate();
    const QSize readout = self->readoutCapsule_->sizeHint();
    self->readoutCapsule_->setGeometry(12, size.height() - 10 - readout.height(), readout.width(), readout.height());
  };
  content->onLayout = [self] {
    if (self && self->relayout_) self->relayout_();
  };
  return content;
}

void EditorWindowController::layoutWorkspace(double) {
  if (relayout_) relayout_();
}

void EditorWindowController::measureBarWidths() {
  // The bar must fit whichever group of controls shows: the widest layout sets the minimum.
  double widest = 0;
  const ToolControls shown = toolControls();
  for (ToolControls controls :
       {ToolControls::marking, ToolControls::numbering, ToolControls::hiding, ToolControls::cropping}) {
    showToolControls(controls);
    glassBar_->adjustSize();
    widest = std::max(widest, std::ceil(static_cast<double>(glassBar_->sizeHint().width())) + 4);
  }
  showToolControls(shown);
  minimumContentWidth_ = widest;
}

void EditorWindowController::placeWindowFrame() {
  const auto stored = settings_.defaults().stringForKey(frameKey());
  QRect frame;
  if (stored) {
    const QStringList parts = QString::fromStdString(*stored).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 4) {
      frame = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }
  }
  if (!frame.isValid()) {
    std::optional<QSizeF> visible;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) visible = QSizeF(screen->availableGeometry().size());
    const QSizeF size = defaultContentSize(visible, shownPictureSize());
    window_->resize(static_cast<int>(size.width()), static_cast<int>(size.height()));
    if (const auto usable = screenUnderPointer()) {
      const PlacementScreens space = currentPlacementScreens();
      const QRectF placed =
          space.fromPlacement(placeWindow(true, space.toPlacement(QRectF(window_->geometry())), *usable));
      window_->move(placed.topLeft().toPoint());
    }
  } else {
    // Stored as the frame's corner and the inside's size; moving places the frame.
    window_->resize(frame.size());
    window_->move(frame.topLeft());
  }
  // A saved frame smaller than the bar needs is enlarged.
  const QSize content = window_->size();
  if (content.width() < minimumContentWidth_ || content.height() < minimumContentHeight) {
    window_->resize(std::max(content.width(), static_cast<int>(minimumContentWidth_)),
                    std::max(content.height(), static_cast<int>(minimumContentHeight)));
  }
}

void EditorWindowController::saveWindowFrame() const {
  if (building_ || window_ == nullptr || !window_->isVisible()) return;
  const QRect frame(window_->frameGeometry().topLeft(), window_->size());
  settings_.defaults().setString(frameKey(), std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                                 std::to_string(frame.width()) + " " + std::to_string(frame.height()));
}

std::optional<QSizeF> EditorWindowController::shownPictureSize() const {
  if (!document_) return std::nullopt;
  if (const auto& crop = document_->crop()) return QSizeF(crop->width, crop->height);
  const PictureSize size = document_->size();
  return QSizeF(size.width, size.height);
}

// --- The state a rebuilt window takes over ----------------------------------------------------------

EditorWindowController::InterfaceState EditorWindowController::makeInterfaceState() const {
  InterfaceState state;
  if (canvas_) {
    const CanvasModel& model = canvas_->model();
    state.canvas = model.editingState();
    state.tool = model.tool();
    state.style = model.style();
    state.hiding = model.hiding();
  } else {
    state.tool = tool_;
    state.style = style_;
    state.hiding = hiding_;
  }
  state.zoom = scrollView_->magnification();
  state.origin = scrollView_->clipBounds().topLeft();
  return state;
}

void EditorWindowController::applyInterfaceState(const InterfaceState& state) {
  tool_ = state.tool;
  style_ = state.style;
  hiding_ = state.hiding;
  if (!canvas_ || !state.canvas) return;
  canvas_->model().restoreEditingState(*state.canvas);
  if (document_) {
    scrollView_->setMagnification(std::clamp(state.zoom, 0.05, 8.0));
    refreshZoomReadout();
  }
  scrollView_->scrollToOrigin(state.origin);
  refreshToolBar();
}

// --- The place that shows captures -------------------------------------------------------------

std::vector<OpenCapture> EditorWindowController::openCaptures() const {
  std::vector<OpenCapture> captures;
  if (!document_ || document_->blankSize()) return captures;
  std::filesystem::path url = document_->url();
  if (const auto& bookmark = document_->openedBookmark()) {
    const auto resolved = bookmark->resolve();
    if (!resolved) return captures;
    url = *resolved;
  }
  if (const auto& identity = document_->openedIdentity(); identity && fileIdentity(url) != identity) return captures;
  const bool edited = !document_->history().current.isEmpty() || (canvas_ && canvas_->model().hasTypedText());
  captures.push_back({url, CaptureItem::Kind::image, edited});
  return captures;
}

std::optional<HeldThumbnail> EditorWindowController::heldThumbnail(const std::filesystem::path& url) const {
  if (!document_ || document_->blankSize()) return std::nullopt;
  const bool names = document_->openedIdentity() ? fileIdentity(url) == document_->openedIdentity()
                                                 : isSameFile(document_->currentURL(), url);
  if (!names) return std::nullopt;
  if (canvas_ && canvas_->model().hasTypedText()) return HeldThumbnail::blocked();
  return document_->heldThumbnail();
}

}  // namespace Vorell
