#include "VorellApp/Capture/QuickMarkup.h"

#include "VorellApp/Editor/EditorCanvasDocument.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Timing/RunAfterDelay.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Document/FileIdentity.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "VorellPlatform/Display/WindowActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QScreen>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace Vorell {

namespace {

// The window manager keeps the sheet's windows above the others, so the notices and hover tips
// that open later still come above them.
constexpr Qt::WindowFlags sheetWindowFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
constexpr Qt::WindowFlags passiveWindowFlags = sheetWindowFlags | Qt::WindowDoesNotAcceptFocus;
constexpr double shadeAlpha = 0.35;
constexpr double frameWidth = 2;

// One screen dimmed: the live screen through a compositor, else a picture of it taken
// before the sheet showed, painted under the same dimming.
// A shade also draws the outline's rim: a window manager may keep a screen-sized shade above
// the frame window (openbox does), and the rim must show either way.
class ShadeWindow final : public QWidget {
public:
  ShadeWindow(const QRectF& geometry, std::optional<QImage> picture, bool translucent, const QRect& outline)
      : QWidget(nullptr, passiveWindowFlags), picture_(std::move(picture)), outline_(outline) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setGeometry(geometry.toAlignedRect());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (picture_) painter.drawImage(rect(), *picture_);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, shadeAlpha));
    painter.fillRect(outline_.translated(-geometry().topLeft()), captureOutlineColor().current());
  }

private:
  std::optional<QImage> picture_;
  QRect outline_;
};

// The outline around the picture; the canvas window covers all but its rim.
class FrameWindow final : public QWidget {
public:
  FrameWindow() : QWidget(nullptr, passiveWindowFlags | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), captureOutlineColor().current());
  }
};

std::vector<SharedAnnotation> withoutRepeats(std::vector<SharedAnnotation> known,
                                             const std::vector<SharedAnnotation>& added) {
  for (const SharedAnnotation& mark : added) {
    const bool listed = std::any_of(known.begin(), known.end(),
                                    [&](const SharedAnnotation& other) { return other->id() == mark->id(); });
    if (!listed) known.push_back(mark);
  }
  return known;
}

bool holdsEveryMark(const std::vector<SharedAnnotation>& marks, const std::vector<SharedAnnotation>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const SharedAnnotation& mark) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const SharedAnnotation& other) { return other->id() == mark->id(); });
  });
}

}  // namespace

const std::vector<CanvasView::Tool>& QuickMarkup::offeredTools() {
  using Tool = CanvasView::Tool;
  static const std::vector<Tool> tools{Tool::arrow,     Tool::step, Tool::rectangle, Tool::ellipse, Tool::pen,
                                       Tool::highlight, Tool::text, Tool::blur,      Tool::eraser};
  return tools;
}

QuickMarkup::Sources QuickMarkup::Sources::live() {
  Sources sources;
  sources.pasteboard = std::make_shared<VorellPlatform::SystemPasteboard>();
  sources.showNotice = [](const QString& text, NoticeKind kind, double seconds) {
    Vorell::showNotice(text, kind, MessagePlace::bottom(), seconds);
  };
  auto grabber = std::make_shared<VorellPlatform::ScreenGrabber>(VorellPlatform::X11Display::shared());
  sources.translucent = [grabber] { return grabber->compositingManagerRuns(); };
  sources.pictureOfScreen = [grabber](const QRectF& geometry) -> std::optional<QImage> {
    // Qt's screens and the capture displays meet at the primary screen's top-left corner.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return std::nullopt;
    const QPointF corner = geometry.topLeft() - QPointF(primary->geometry().topLeft());
    const std::vector<Display> displays = VorellPlatform::currentDisplays();
    for (const Display& display : displays) {
      if (QLineF(display.frame.topLeft(), corner).length() > 0.5) continue;
      std::set<std::uint32_t> panels;
      for (const auto number : ownPanelWindowNumbers()) panels.insert(static_cast<std::uint32_t>(number));
      auto taken = grabber->take(CaptureTarget::display(display.id), displays, true, panels, {});
      if (auto* picture = std::get_if<Screenshot>(&taken)) return std::move(picture->image);
    }
    return std::nullopt;
  };
  sources.ownWindowInFront = [] {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr && !isOwnPanel(active->windowHandle());
  };
  sources.giveBackKeyboard = [](bool toOwnWindow) {
    if (toOwnWindow) {
      Vorell::comeForward();
    } else {
      VorellPlatform::yieldToOtherProgram();
    }
  };
  sources.comeForward = [] { Vorell::comeForward(); };
  return sources;
}

QuickMarkup::Made QuickMarkup::make(const std::filesystem::path& url, std::optional<std::size_t> screen,
                                    const QRectF& place, SettingsStore& settings, Sources sources) {
  auto opened = EditorDocument::open(HeldCaptureFiles(url));
  if (auto* error = std::get_if<EditorError>(&opened)) return *error;
  std::shared_ptr<QuickMarkup> sheet(new QuickMarkup(std::get<std::shared_ptr<EditorDocument>>(std::move(opened)),
                                                     screen, place, settings, std::move(sources)));
  OpenCaptures::shared().registerPlace(sheet);
  sheet->canvas_->model().setTool(CanvasView::Tool::arrow);
  sheet->wireCallbacks();
  return sheet;
}

QuickMarkup::QuickMarkup(std::shared_ptr<EditorDocument> document, std::optional<std::size_t> screen,
                         const QRectF& place, SettingsStore& settings, Sources sources)
    : document_(std::move(document)),
      canvas_(new CanvasView(std::make_shared<EditorCanvasDocument>(document_))),
      settings_(settings),
      sources_(std::move(sources)),
      place_(place),
      screen_(screen) {
  canvas_->setObjectName(QStringLiteral("quickMarkupCanvas"));
}

QuickMarkup::~QuickMarkup() {
  if (watchingKeys_) qApp->removeEventFilter(this);
  if (document_) {
    document_->onChange = nullptr;
    document_->onChangedElsewhere = nullptr;
  }
  // The canvas lives in the canvas window once shown, else on its own.
  if (canvas_ && canvas_->parentWidget() == nullptr) delete canvas_.data();
  for (const auto& window : windows_) delete window.data();
  for (const auto& window : transferVisibleWindows_) delete window.data();
  for (const auto& window : quitVisibleWindows_) delete window.data();
}

void QuickMarkup::wireCallbacks() {
  std::weak_ptr<QuickMarkup> weak = weak_from_this();
  document_->onChange = [weak] {
    if (auto sheet = weak.lock()) {
      sheet->canvas_->model().reloadMarks();
      sheet->refreshControls();
    }
  };
  document_->onChangedElsewhere = [weak](HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks) {
    if (auto sheet = weak.lock()) sheet->filesChangedElsewhere(standing, marks);
  };
  CanvasModel& model = canvas_->model();
  model.onSelectionChange = [weak] {
    if (auto sheet = weak.lock()) sheet->refreshControls();
  };
  model.onCopy = [weak] {
    if (auto sheet = weak.lock()) sheet->finish(Outcome::copied);
  };
  model.onExport = [weak] {
    if (auto sheet = weak.lock()) sheet->finish(Outcome::saved);
  };
}

// --- Presenting -------------------------------------------------------------------------------

void QuickMarkup::presentQuickMarkup() {
  if (isOver_ || !windows_.empty()) return;
  ownWindowWasInFront_ = sources_.ownWindowInFront && sources_.ownWindowInFront();
  makeShades();
  windows_.emplace_back(makeFrameWindow());
  QWidget* canvasWindow = makeCanvasWindow();
  QWidget* toolbar = makeToolbar();
  windows_.emplace_back(canvasWindow);
  windows_.emplace_back(toolbar);
  placeToolbar();
  qApp->installEventFilter(this);
  watchingKeys_ = true;

  canvasWindow->show();
  canvasWindow->raise();
  // The canvas window is the last one shown, so coming forward gives it the keyboard.
  if (sources_.comeForward) sources_.comeForward();
  canvasWindow->activateWindow();
  canvas_->setFocus(Qt::OtherFocusReason);
  // The window manager raises the sheet it activates; a bar inside the picture's edge (a whole
  // screen) stays above it only as the sheet's own transient window.
  toolbar->winId();
  toolbar->windowHandle()->setTransientParent(canvasWindow->windowHandle());
  toolbar->show();
  toolbar->raise();
  refreshControls();
}

void QuickMarkup::makeShades() {
  const bool translucent = sources_.translucent && sources_.translucent();
  const PlacementScreens space = currentPlacementScreens();
  // Every screen is pictured before the first shade shows, so no picture holds a shade.
  std::vector<std::optional<QImage>> pictures;
  for (const QtScreen& screen : space.screens()) {
    pictures.push_back(!translucent && sources_.pictureOfScreen ? sources_.pictureOfScreen(screen.geometry)
                                                                : std::nullopt);
  }
  const QRect outline = outlineOnScreens();
  for (std::size_t index = 0; index < space.screens().size(); ++index) {
    auto* shade = new ShadeWindow(space.screens()[index].geometry, std::move(pictures[index]), translucent, outline);
    shade->setObjectName(QStringLiteral("quickMarkupShade-%1").arg(index));
    shade->show();
    registerOwnPanel(shade->windowHandle());
    windows_.emplace_back(shade);
  }
}

QRect QuickMarkup::outlineOnScreens() const {
  const QRectF outline = place_.adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth);
  return currentPlacementScreens().fromPlacement(outline).toAlignedRect();
}

QWidget* QuickMarkup::makeFrameWindow() {
  auto* frame = new FrameWindow;
  frame->setObjectName(QStringLiteral("quickMarkupFrame"));
  frame->setGeometry(outlineOnScreens());
  frame->show();
  registerOwnPanel(frame->windowHandle());
  return frame;
}

QWidget* QuickMarkup::makeCanvasWindow() {
  auto* window = new QWidget(nullptr, sheetWindowFlags);
  window->setObjectName(QStringLiteral("quickMarkupCanvasWindow"));
  window->setGeometry(currentPlacementScreens().fromPlacement(place_).toAlignedRect());
  canvas_->setParent(window);
  canvas_->setGeometry(0, 0, window->width(), window->height());
  canvas_->show();
  window->setFocusProxy(canvas_);
  return window;
}

// --- Keys and endings ------------------------------------------------------------------------

bool QuickMarkup::eventFilter(QObject* watched, QEvent* event) {
  // The canvas gets a key only while it has the keyboard focus of its window, so keys typed
  // into the inline text editor never reach this point.
  if (event->type() == QEvent::KeyPress && watched == canvas_.data()) {
    return handleKey(static_cast<const QKeyEvent&>(*event));
  }
  return QObject::eventFilter(watched, event);
}

bool QuickMarkup::handleKey(const QKeyEvent& event) {
  if (isOver_ || quitReview_ || transfer_) return false;
  QWidget* window = canvasWindow();
  if (window == nullptr || window->focusWidget() != canvas_.data()) return false;
  const Qt::KeyboardModifiers held = event.modifiers();
  if ((held & (Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier)) != 0) return false;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish(Outcome::copied);
      return true;
    case Qt::Key_Escape:
      // With marks selected the canvas clears the selection first.
      if (!canvas_->model().selectedIDs().empty()) return false;
      finish(Outcome::cancelled);
      return true;
    case Qt::Key_S:
      // The keep command, which the editor's menu would otherwise send.
      if ((held & Qt::ControlModifier) == 0) return false;
      canvas_->model().exportImage();
      return true;
    default:
      return false;
  }
}

void QuickMarkup::finish(Outcome outcome) {
  if (isOver_ || finishing_ || transfer_ || quitReview_) return;
  finishing_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{finishing_};
  // Whoever ends the sheet may drop it in onFinish; it stays alive until this returns.
  const auto keep = shared_from_this();

  canvas_->model().commitTextEditing();
  const bool reopened = reloadChangedFiles();
  if (outcome == Outcome::cancelled) {
    end(Outcome::cancelled);
  } else if (document_->hasUnkeptChanges()) {
    transferToEditor();
  } else if (reopened) {
    end(Outcome::toEditor);
  } else if (outcome == Outcome::copied) {
    copyPicture();
  } else {
    end(outcome);
  }
}

void QuickMarkup::copyPicture() {
  auto composed = document_->composedImage();
  if (const auto* error = std::get_if<EditorError>(&composed)) {
    switch (error->kind()) {
      case EditorError::Case::changedElsewhere:
        filesChangedElsewhere(HeldCapture::Standing::changedElsewhere, {});
        return;
      case EditorError::Case::inConflict:
        noticeError(*error, NoticeKind::failure, 6);
        return;
      case EditorError::Case::temporarilyUnavailable:
        temporarilyUnavailable();
        return;
      default:
        break;
    }
  }
  const QImage* picture = std::get_if<QImage>(&composed);
  bool copied = false;
  if (picture != nullptr && !picture->isNull() && sources_.pasteboard) {
    const PictureSize points = document_->blankSize().value_or(
        PictureSize{picture->width() / document_->scale(), picture->height() / document_->scale()});
    const double scale = points.width > 0 ? picture->width() / points.width : document_->scale();
    auto png = Screenshot::pngData(*picture, scale);
    // The clipboard's content is replaced only once the new one is ready, so a copy that
    // fails leaves what the user had there.
    if (const auto* bytes = std::get_if<QByteArray>(&png))
      copied = sources_.pasteboard->writeImage(*picture, scale, *bytes);
  }
  if (!copied) {
    log("markup: the picture could not be copied with its marks");
    notice(QString::fromStdString(phrase("沒有複製：這張圖無法和標註合成。剪貼簿沒有變。",
                                         "Nothing was copied: the picture could not be put together with its marks. "
                                         "The clipboard is as it was.",
                                         currentInterfaceLanguage())),
           NoticeKind::failure, 4);
    return;
  }
  end(Outcome::copied);
}

void QuickMarkup::end(Outcome outcome) {
  if (isOver_) return;
  if (outcome == Outcome::cancelled && !dropCapture()) return;
  isOver_ = true;
  HoverTip::shared().hide();
  if (watchingKeys_) qApp->removeEventFilter(this);
  watchingKeys_ = false;
  orderEveryWindowOut();
  if (outcome != Outcome::toEditor && sources_.giveBackKeyboard) sources_.giveBackKeyboard(ownWindowWasInFront_);
  if (onFinish) onFinish(outcome, document_->url());
}

bool QuickMarkup::dropCapture() {
  const std::filesystem::path current = document_->currentURL();
  const std::optional<FileIdentity> opened = document_->openedIdentity();
  const auto uncertain = [&] {
    noticeError(EditorError::uncertainEdits(), NoticeKind::failure, 6);
    return false;
  };
  if (!opened || fileIdentity(current) != opened) return uncertain();

  auto reopened = document_->reopened();
  if (const auto* error = std::get_if<EditorError>(&reopened)) {
    noticeError(*error, NoticeKind::warning, 6);
    return false;
  }
  const auto& fresh = std::get<std::shared_ptr<EditorDocument>>(reopened);
  if (fresh->openedIdentity() != opened) {
    noticeError(EditorError::uncertainEdits(), NoticeKind::warning, 6);
    return false;
  }

  std::vector<std::filesystem::path> candidates{current};
  if (fresh->editsURL() != current) candidates.push_back(fresh->editsURL());
  std::vector<std::filesystem::path> sidecars;
  for (const auto& candidate : candidates) {
    auto shared = CaptureSidecars::hasSidecars(candidate, CaptureItem::Kind::image, current);
    if (const auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&shared)) {
      notice(QString::fromStdString(failureText(*failure)), NoticeKind::warning, 6);
      return false;
    }
    // Sidecar names another capture answers to are that capture's too.
    if (std::get<bool>(shared)) continue;
    for (const auto& sidecar : CaptureSidecars::sidecarURLs(candidate, CaptureItem::Kind::image)) {
      std::error_code ignored;
      if (!std::filesystem::exists(sidecar, ignored)) continue;
      const auto standard = sidecar.lexically_normal();
      const bool listed = std::any_of(sidecars.begin(), sidecars.end(),
                                      [&](const auto& other) { return other.lexically_normal() == standard; });
      if (!listed) sidecars.push_back(sidecar);
    }
  }

  // The file may have been replaced while the folder was scanned.
  if (fileIdentity(current) != opened) return uncertain();
  std::error_code removal;
  if (!std::filesystem::remove(current, removal) || removal) {
    notice(QString::fromStdString(removal ? removal.message() : std::string("No such file")), NoticeKind::failure, 6);
    return false;
  }
  log("markup: dropped " + current.filename().string());
  for (const auto& sidecar : sidecars) {
    std::error_code failed;
    std::filesystem::remove(sidecar, failed);
    if (failed) notice(QString::fromStdString(failureText(failed.message())), NoticeKind::warning, 6);
  }
  return true;
}

// --- Shown captures ---------------------------------------------------------------------------

std::vector<OpenCapture> QuickMarkup::openCaptures() const {
  if (isOver_) return {};
  std::filesystem::path url = document_->url();
  if (const auto& bookmark = document_->openedBookmark()) {
    const auto resolved = bookmark->resolve();
    if (!resolved) return {};
    url = *resolved;
  }
  if (const auto& identity = document_->openedIdentity(); identity && fileIdentity(url) != identity) return {};
  const bool typed = canvas_ && canvas_->model().hasTypedText();
  return {OpenCapture{url, CaptureItem::Kind::image, !document_->history().current.isEmpty() || typed}};
}

std::optional<HeldThumbnail> QuickMarkup::heldThumbnail(const std::filesystem::path& capture) const {
  for (const OpenCapture& shown : openCaptures()) {
    if (isSameFile(shown.url, capture)) return HeldThumbnail::blocked();
  }
  return std::nullopt;
}

// --- Windows ----------------------------------------------------------------------------------

std::vector<QWidget*> QuickMarkup::windows() const {
  std::vector<QWidget*> result;
  for (const auto& window : windows_) {
    if (window) result.push_back(window.data());
  }
  return result;
}

QWidget* QuickMarkup::toolbarWindow() const {
  return windows_.size() >= 2 ? windows_.back().data() : nullptr;
}

QWidget* QuickMarkup::canvasWindow() const {
  return windows_.size() >= 2 ? windows_[windows_.size() - 2].data() : nullptr;
}

std::vector<QPointer<QWidget>> QuickMarkup::visibleWindows() const {
  std::vector<QPointer<QWidget>> visible;
  for (const auto& window : windows_) {
    if (window && window->isVisible()) visible.push_back(window);
  }
  return visible;
}

void QuickMarkup::orderEveryWindowOut() {
  for (const auto& window : windows_) {
    if (window) window->hide();
  }
}

void QuickMarkup::showWindowsAgain(const std::vector<QPointer<QWidget>>& windows) {
  QWidget* canvasWindow = this->canvasWindow();
  for (const auto& window : windows) {
    if (window) window->show();
  }
  const bool canvasShown =
      std::any_of(windows.begin(), windows.end(), [&](const auto& window) { return window.data() == canvasWindow; });
  if (canvasShown && canvasWindow != nullptr) {
    canvasWindow->raise();
    canvasWindow->activateWindow();
    canvas_->setFocus(Qt::OtherFocusReason);
    if (QWidget* toolbar = toolbarWindow(); toolbar != nullptr && toolbar->isVisible()) toolbar->raise();
  }
}

void QuickMarkup::setLocked(bool locked) {
  canvas_->model().setLocked(locked);
}

// --- Notices ----------------------------------------------------------------------------------

void QuickMarkup::notice(const QString& text, NoticeKind kind, double seconds) {
  if (sources_.showNotice) sources_.showNotice(text, kind, seconds);
}

void QuickMarkup::noticeError(const EditorError& error, NoticeKind kind, double seconds) {
  notice(QString::fromStdString(failureText(error)), kind, seconds);
}

void QuickMarkup::temporarilyUnavailable() {
  noticeError(document_->neverComparable().value_or(EditorError::temporarilyUnavailable()), NoticeKind::warning, 3);
}

// --- Changes elsewhere ------------------------------------------------------------------------

void QuickMarkup::filesChangedElsewhere(HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks) {
  switch (standing) {
    case HeldCapture::Standing::asHeld:
      return;
    case HeldCapture::Standing::changedElsewhere: {
      pendingAdditions_ = withoutRepeats(std::move(pendingAdditions_), marks);
      if (reloadScheduled_) return;
      reloadScheduled_ = true;
      // Never inside the document's own callback: the reopen waits for the next turn.
      std::weak_ptr<QuickMarkup> weak = weak_from_this();
      runAfterDelay(0, [weak] {
        auto sheet = weak.lock();
        if (sheet && sheet->reloadScheduled_) sheet->finish(Outcome::toEditor);
      });
      return;
    }
    case HeldCapture::Standing::inConflict:
      noticeError(EditorError::inConflict(), NoticeKind::failure, 6);
      return;
    case HeldCapture::Standing::temporarilyUnavailable:
      temporarilyUnavailable();
      return;
  }
}

bool QuickMarkup::reloadChangedFiles() {
  if (!reloadScheduled_) return false;
  canvas_->model().commitTextEditing();
  reloadScheduled_ = false;
  const std::vector<SharedAnnotation> additions = std::exchange(pendingAdditions_, {});
  if (document_->hasUnkeptChanges()) {
    document_->addAnnotations(additions);
    return true;
  }
  auto next = document_->afterInspection(document_->inspect());
  if (std::holds_alternative<EditorError>(next)) {
    document_->addAnnotations(additions);
    return true;
  }
  auto fresh = std::get<std::shared_ptr<EditorDocument>>(std::move(next));
  const bool trusted = document_->openedIdentity() && fresh->openedIdentity() &&
                       document_->openedIdentity() == fresh->openedIdentity() && !fresh->isFromLaterVersion();
  if (!trusted) {
    document_->addAnnotations(additions);
    return true;
  }
  if (!additions.empty()) {
    PictureEdit edit = fresh->history().current;
    edit.annotations = withoutRepeats(std::move(edit.annotations), additions);
    fresh->apply(edit);
    if (!holdsEveryMark(fresh->history().current.annotations, additions)) {
      document_->addAnnotations(additions);
      return true;
    }
  }
  if (fresh != document_) replaceDocument(fresh);
  if (document_->hasUnkeptChanges()) return true;
  notice(QString::fromStdString(
             additions.empty()
                 ? phrase("沒有做：這個擷取的檔案在別處被改過，已照現在的樣子重新打開。看過再試一次",
                          "Not done: this capture's files were changed elsewhere, so it was opened again as they now "
                          "are. Look it over and try again",
                          currentInterfaceLanguage())
                 : phrase("這個擷取的檔案在別處被改過，已照現在的樣子重新打開，剛才加的標註也加了上去。看過再繼續",
                          "This capture's files were changed elsewhere, so it was opened again as they now are, and "
                          "the marks just added were put on it too. Look it over and go on",
                          currentInterfaceLanguage())),
         NoticeKind::warning, 5);
  return true;
}

void QuickMarkup::replaceDocument(std::shared_ptr<EditorDocument> next) {
  CanvasView* old = canvas_;
  auto* fresh = new CanvasView(std::make_shared<EditorCanvasDocument>(next));
  fresh->setObjectName(old->objectName());
  fresh->model().setTool(old->model().tool());
  fresh->model().setStyle(old->model().style());
  fresh->model().setHiding(old->model().hiding());
  const bool hadFocus = old->hasFocus();
  document_->onChange = nullptr;
  document_->onChangedElsewhere = nullptr;
  if (QWidget* parent = old->parentWidget()) {
    fresh->setParent(parent);
    fresh->setGeometry(old->geometry());
    fresh->show();
    parent->setFocusProxy(fresh);
  }
  old->hide();
  old->deleteLater();
  document_ = std::move(next);
  canvas_ = fresh;
  wireCallbacks();
  if (hadFocus) fresh->setFocus(Qt::OtherFocusReason);
  refreshControls();
}

// --- Handing over to the editor ---------------------------------------------------------------

void QuickMarkup::transferToEditor() {
  if (!onTransfer) {
    noticeError(EditorError::unkeptChanges(), NoticeKind::failure, 6);
    return;
  }
  const QUuid id = QUuid::createUuid();
  transfer_ = id;
  setLocked(true);
  HoverTip::shared().hide();
  transferVisibleWindows_ = visibleWindows();
  orderEveryWindowOut();
  std::weak_ptr<QuickMarkup> weak = weak_from_this();
  onTransfer(document_, [weak, id](bool ok) {
    if (auto sheet = weak.lock()) sheet->transferFinished(ok, id);
  });
}

void QuickMarkup::transferFinished(bool ok, const QUuid& id) {
  if (!transfer_ || *transfer_ != id || isOver_) return;
  transfer_.reset();
  const auto keep = shared_from_this();
  const std::vector<QPointer<QWidget>> visible = std::exchange(transferVisibleWindows_, {});
  const std::shared_ptr<EditorQuitReview> waiting = std::exchange(pendingQuitReview_, nullptr);
  if (ok) {
    end(Outcome::toEditor);
    if (waiting) finishQuitReview(true, waiting);
    return;
  }
  wireCallbacks();
  setLocked(quitReview_ != nullptr);
  canvas_->model().reloadMarks();
  refreshControls();
  if (waiting && waiting == quitReview_) {
    continueQuitReview(waiting);
    return;
  }
  if (quitReview_) return;
  if (!visible.empty() && sources_.comeForward) sources_.comeForward();
  showWindowsAgain(visible);
}

// --- Quitting ---------------------------------------------------------------------------------

bool QuickMarkup::hasUnsavedMarks() {
  if (isOver_) return false;
  canvas_->model().commitTextEditing();
  if (!document_->hasUnkeptChanges()) return false;
  if (!quitReview_) return true;
  return !quitReview_->covers(*document_);
}

void QuickMarkup::beginQuitReview() {
  if (isOver_ || quitReview_) return;
  canvas_->model().commitTextEditing();
  reloadChangedFiles();
  quitReview_ = std::make_shared<EditorQuitReview>();
  quitVisibleWindows_ = transfer_ ? transferVisibleWindows_ : visibleWindows();
  setLocked(true);
  HoverTip::shared().hide();
  orderEveryWindowOut();
}

void QuickMarkup::reviewForQuit(Answer continuation) {
  if (isOver_) {
    continuation(true);
    return;
  }
  beginQuitReview();
  quitCompletions_.push_back(std::move(continuation));
  if (!transfer_) {
    continueQuitReview(quitReview_);
  } else {
    pendingQuitReview_ = quitReview_;
  }
}

void QuickMarkup::continueQuitReview(const std::shared_ptr<EditorQuitReview>& review) {
  if (review != quitReview_ || quitReviewInFlight_) return;
  if (!document_->hasUnkeptChanges() || review->covers(*document_)) {
    finishQuitReview(true, review);
    return;
  }
  if (!onQuitReview) {
    // Marks nobody has looked at are never dropped by a quit.
    log("markup: no review of unkept marks can be opened; the quit waits");
    finishQuitReview(false, review);
    return;
  }
  quitReviewInFlight_ = true;
  std::weak_ptr<QuickMarkup> weak = weak_from_this();
  onQuitReview(document_, review, [weak, review](bool answer) {
    if (auto sheet = weak.lock()) sheet->quitReviewAnswered(answer, review);
  });
}

void QuickMarkup::quitReviewAnswered(bool answer, const std::shared_ptr<EditorQuitReview>& review) {
  if (isOver_) return;
  wireCallbacks();
  if (review != quitReview_) return;
  quitReviewInFlight_ = false;
  finishQuitReview(answer, review);
}

void QuickMarkup::finishQuitReview(bool answer, const std::shared_ptr<EditorQuitReview>& review) {
  if (review != quitReview_) return;
  for (auto& completion : std::exchange(quitCompletions_, {})) completion(answer);
}

void QuickMarkup::cancelQuitReview() {
  if (!quitReview_) return;
  quitReview_.reset();
  pendingQuitReview_.reset();
  quitCompletions_.clear();
  quitReviewInFlight_ = false;
  const std::vector<QPointer<QWidget>> visible = std::exchange(quitVisibleWindows_, {});
  if (isOver_) return;
  wireCallbacks();
  setLocked(transfer_.has_value());
  if (!transfer_) showWindowsAgain(visible);
}

}  // namespace Vorell
