/*
 * Shows an image capture for quick marking on a canvas with a toolbar, and ends as copied, saved,
 * cancelled or handed to the editor. make opens the document, builds the sheet and wires its
 * callbacks; presentQuickMarkup then puts it on screen. Keys caught by the event filter and the
 * canvas model's copy and export callbacks lead to finish, which commits typed text, looks for
 * files changed elsewhere and picks the ending. end closes the sheet, and isOver_ keeps it from
 * running twice. Clipboard, notices, screen pictures and keyboard are reached through Sources,
 * whose live set uses the real system.
 */
#include "VorellApp/Capture/QuickMarkup.h"

#include "VorellApp/Editor/EditorCanvasDocument.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Document/SameFile.h"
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
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace Vorell {

const std::vector<CanvasView::Tool>& QuickMarkup::offeredTools() {
  using Tool = CanvasView::Tool;
  // Built on the first call and kept for the program's run, so the returned reference stays valid.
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
  // One grabber serves both functions below; their captured pointers keep it alive as long as a
  // copy of either exists.
  auto grabber = std::make_shared<VorellPlatform::ScreenGrabber>(VorellPlatform::X11Display::shared());
  sources.translucent = [grabber] { return grabber->compositingManagerRuns(); };
  sources.pictureOfScreen = [grabber](const QRectF& geometry) -> std::optional<QImage> {
    // Qt's screens and the capture displays meet at the primary screen's top-left corner.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return std::nullopt;
    // With the primary screen at (1920, 0), a screen at (0, 0) gets the corner (-1920, 0), and
    // that is looked for among the capture displays.
    const QPointF corner = geometry.topLeft() - QPointF(primary->geometry().topLeft());
    const std::vector<Display> displays = VorellPlatform::currentDisplays();
    for (const Display& display : displays) {
      // Corners are fractional numbers, so half a unit of difference still counts as the same
      // display.
      if (QLineF(display.frame.topLeft(), corner).length() > 0.5) continue;
      std::set<std::uint32_t> panels;
      for (const auto number : ownPanelWindowNumbers()) panels.insert(static_cast<std::uint32_t>(number));
      auto taken = grabber->take(CaptureTarget::display(display.id), displays, true, panels, {});
      // A grab that fails does not end the search; when no display gives a picture the answer is
      // none.
      if (auto* picture = std::get_if<Screenshot>(&taken)) return std::move(picture->image);
    }
    return std::nullopt;
  };
  sources.ownWindowInFront = [] {
    // Null while another program has the keyboard. One of our own panels being active does not
    // count as an own window either.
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
  // Not possible in the constructor: weak_from_this is empty until a shared_ptr owns the sheet,
  // and callbacks wired with an empty pointer would silently do nothing.
  sheet->wireCallbacks();
  return sheet;
}

// Members are initialised in the order the class declares them, not in the order listed here. The
// canvas is made from document_, so document_ must be declared before canvas_.
QuickMarkup::QuickMarkup(std::shared_ptr<EditorDocument> document, std::optional<std::size_t> screen,
                         const QRectF& place, SettingsStore& settings, Sources sources)
    : document_(std::move(document)),
      canvas_(new CanvasView(std::make_shared<EditorCanvasDocument>(document_))),
      sources_(std::move(sources)),
      place_(place),
      windows_(std::make_unique<QuickMarkupWindows>(place)),
      toolbar_(std::make_unique<QuickMarkupToolbar>(*this, settings, screen)),
      reload_(std::make_unique<QuickMarkupReload>(*this)),
      handOver_(std::make_unique<QuickMarkupHandOver>(*this)) {
  canvas_->setObjectName(QStringLiteral("quickMarkupCanvas"));
}

QuickMarkup::~QuickMarkup() {
  if (watchingKeys_) qApp->removeEventFilter(this);
  if (document_) {
    // The canvas holds the document too, so the document can outlast this body and must not keep
    // the sheet's handlers.
    document_->onChange = nullptr;
    document_->onChangedElsewhere = nullptr;
  }
  // The canvas lives in the canvas window once shown, else on its own.
  if (canvas_ && canvas_->parentWidget() == nullptr) delete canvas_.data();
  // Taken down by hand, while the toolbar and the other helpers still exist, whatever the order of
  // the members.
  windows_.reset();
}

// Ties the current document and canvas model to this sheet; replaceDocument runs it again for the
// new pair. The handlers hold the sheet weakly, because a strong pointer would make a cycle from
// sheet to document to handler and back, and the sheet would never be freed.
void QuickMarkup::wireCallbacks() {
  std::weak_ptr<QuickMarkup> weak = weak_from_this();
  document_->onChange = [weak] {
    if (auto sheet = weak.lock()) {
      sheet->canvas_->model().reloadMarks();
      sheet->toolbar_->refresh();
    }
  };
  document_->onChangedElsewhere = [weak](HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks) {
    if (auto sheet = weak.lock()) sheet->reload_->filesChangedElsewhere(standing, marks);
  };
  CanvasModel& model = canvas_->model();
  model.onSelectionChange = [weak] {
    if (auto sheet = weak.lock()) sheet->toolbar_->refresh();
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
  if (isOver_ || !windows_->empty()) return;
  // Asked before the sheet's windows show, since one of them could be the active window
  // afterwards. end uses the answer to decide who gets the keyboard back.
  ownWindowWasInFront_ = sources_.ownWindowInFront && sources_.ownWindowInFront();
  windows_->build(canvas_, sources_.translucent && sources_.translucent(), sources_.pictureOfScreen,
                  [this] { return toolbar_->makeWindow(); });
  toolbar_->place();
  // On the application, the filter sees a key before the canvas does and can keep it from going
  // there.
  qApp->installEventFilter(this);
  watchingKeys_ = true;
  windows_->show(canvas_, sources_.comeForward);
  toolbar_->refresh();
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

// True takes the key; false lets it go on to the canvas, which is also what happens while a
// hand-over or a quit review is under way.
bool QuickMarkup::handleKey(const QKeyEvent& event) {
  if (isOver_ || handOver_->quitReviewUnderWay() || handOver_->transferInFlight()) return false;
  QWidget* window = canvasWindow();
  if (window == nullptr || window->focusWidget() != canvas_.data()) return false;
  const Qt::KeyboardModifiers held = event.modifiers();
  // Control is left out of this test, so Ctrl+S gets through, and Ctrl+Return copies just as
  // Return does. The keypad modifier is left out too, which lets the keypad's Enter work.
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
      // Goes by way of the model; the saved ending hangs on its onExport callback.
      canvas_->model().exportImage();
      return true;
    default:
      return false;
  }
}

void QuickMarkup::finish(Outcome outcome) {
  if (isOver_ || finishing_ || handOver_->transferInFlight() || handOver_->quitReviewUnderWay()) return;
  finishing_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{finishing_};
  // Whoever ends the sheet may drop it in onFinish; it stays alive until this returns.
  const auto keep = shared_from_this();

  // Comes first, so that text still being typed is committed before the document is asked about
  // unkept changes or composed.
  canvas_->model().commitTextEditing();
  const bool reopened = reload_->reloadChangedFiles();
  // The order of these cases matters. Cancelling comes before the test for unkept changes, so they
  // do not stop it. A copy or save with unkept changes goes to the editor instead, and so does one
  // whose files were just reopened; only after both tests does Return really copy.
  if (outcome == Outcome::cancelled) {
    end(Outcome::cancelled);
  } else if (document_->hasUnkeptChanges()) {
    handOver_->transferToEditor();
  } else if (reopened) {
    end(Outcome::toEditor);
  } else if (outcome == Outcome::copied) {
    copyPicture();
  } else {
    end(outcome);
  }
}

// Puts picture and marks together and writes them to the clipboard. Only success ends the sheet;
// each failure tells the user and leaves it open.
void QuickMarkup::copyPicture() {
  auto composed = document_->composedImage();
  if (const auto* error = std::get_if<EditorError>(&composed)) {
    switch (error->kind()) {
      case EditorError::Case::changedElsewhere:
        reload_->filesChangedElsewhere(HeldCapture::Standing::changedElsewhere, {});
        return;
      case EditorError::Case::inConflict:
        noticeError(*error, NoticeKind::failure, 6);
        return;
      case EditorError::Case::temporarilyUnavailable:
        temporarilyUnavailable();
        return;
      // Other errors leave picture null below and so end in the general failure notice.
      default:
        break;
    }
  }
  const QImage* picture = std::get_if<QImage>(&composed);
  bool copied = false;
  if (picture != nullptr && !picture->isNull() && sources_.pasteboard) {
    const PictureSize points = document_->blankSize().value_or(
        PictureSize{picture->width() / document_->scale(), picture->height() / document_->scale()});
    // Pixels per point of the composed picture. At 2000 pixels wide and document scale 2, no blank
    // size gives 1000 points and scale 2, while a blank size 800 points wide gives 2.5. A width of
    // zero falls back on the document's scale instead of dividing by it.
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
  // Runs before isOver_ is set, so a capture that could not be dropped leaves the sheet open and
  // usable.
  if (outcome == Outcome::cancelled && !dropCapture()) return;
  // Set before the windows go and the receivers are called, so a call back into end or finish
  // returns at once.
  isOver_ = true;
  HoverTip::shared().hide();
  if (watchingKeys_) qApp->removeEventFilter(this);
  watchingKeys_ = false;
  windows_->takeOffScreen();
  if (outcome != Outcome::toEditor && sources_.giveBackKeyboard) sources_.giveBackKeyboard(ownWindowWasInFront_);
  if (onFinish) onFinish(outcome, document_->url());
}

// Deletes the capture and the sidecars that belong to it alone. All checks and the sidecar list
// are done before the first removal, so a false answer means that nothing was deleted here.
bool QuickMarkup::dropCapture() {
  const std::filesystem::path current = document_->currentURL();
  const std::optional<FileIdentity> opened = document_->openedIdentity();
  const auto uncertain = [&] {
    noticeError(EditorError::uncertainEdits(), NoticeKind::failure, 6);
    return false;
  };
  // Without a known identity, or with another file or none now at this path, the file cannot be
  // shown to be the one that was opened.
  if (!opened || fileIdentity(current) != opened) return uncertain();

  auto reopened = document_->reopened();
  if (const auto* error = std::get_if<EditorError>(&reopened)) {
    noticeError(*error, NoticeKind::warning, 6);
    return false;
  }
  const auto& fresh = std::get<std::shared_ptr<EditorDocument>>(reopened);
  // The file may have been swapped between the check above and the reopening.
  if (fresh->openedIdentity() != opened) {
    noticeError(EditorError::uncertainEdits(), NoticeKind::warning, 6);
    return false;
  }

  // The edits may be kept under another name than the picture, so sidecars are looked for under
  // both.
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
      // Compares spelling only, without following links: "a/./b" and "a/b" count as one sidecar.
      const auto standard = sidecar.lexically_normal();
      const bool listed = std::any_of(sidecars.begin(), sidecars.end(),
                                      [&](const auto& other) { return other.lexically_normal() == standard; });
      if (!listed) sidecars.push_back(sidecar);
    }
  }

  // The file may have been replaced while the folder was scanned.
  if (fileIdentity(current) != opened) return uncertain();
  std::error_code removal;
  // remove answers false without an error when the file was already gone, hence the fixed text
  // below. The capture goes before its sidecars, so a failure here leaves them in place.
  if (!std::filesystem::remove(current, removal) || removal) {
    notice(QString::fromStdString(removal ? removal.message() : std::string("No such file")), NoticeKind::failure, 6);
    return false;
  }
  log("markup: dropped " + current.filename().string());
  for (const auto& sidecar : sidecars) {
    std::error_code failed;
    std::filesystem::remove(sidecar, failed);
    // The capture is already gone, so a sidecar left behind is only warned about and the drop
    // still counts as done.
    if (failed) notice(QString::fromStdString(failureText(failed.message())), NoticeKind::warning, 6);
  }
  return true;
}

// --- Shown captures ---------------------------------------------------------------------------

std::vector<OpenCapture> QuickMarkup::openCaptures() const {
  if (isOver_) return {};
  std::filesystem::path url = document_->url();
  // A bookmark takes precedence over the stored path; if it no longer resolves, the sheet reports
  // no capture.
  if (const auto& bookmark = document_->openedBookmark()) {
    const auto resolved = bookmark->resolve();
    if (!resolved) return {};
    url = *resolved;
  }
  // A different file now at that path is not the one shown here.
  if (const auto& identity = document_->openedIdentity(); identity && fileIdentity(url) != identity) return {};
  const bool typed = canvas_ && canvas_->model().hasTypedText();
  // The last value is true when there are marks or text still being typed.
  return {OpenCapture{url, CaptureItem::Kind::image, !document_->history().current.isEmpty() || typed}};
}

std::optional<HeldThumbnail> QuickMarkup::heldThumbnail(const std::filesystem::path& capture) const {
  for (const OpenCapture& shown : openCaptures()) {
    if (isSameFile(shown.url, capture)) return HeldThumbnail::blocked();
  }
  return std::nullopt;
}

// --- Notices and the canvas -----------------------------------------------------------------

void QuickMarkup::setLocked(bool locked) {
  canvas_->model().setLocked(locked);
}

void QuickMarkup::notice(const QString& text, NoticeKind kind, double seconds) {
  if (sources_.showNotice) sources_.showNotice(text, kind, seconds);
}

void QuickMarkup::noticeError(const EditorError& error, NoticeKind kind, double seconds) {
  notice(QString::fromStdString(failureText(error)), kind, seconds);
}

void QuickMarkup::temporarilyUnavailable() {
  // An error the document gives through neverComparable is shown in place of the temporary one.
  noticeError(document_->neverComparable().value_or(EditorError::temporarilyUnavailable()), NoticeKind::warning, 3);
}

// Puts another document in the sheet without closing its windows. The canvas is made anew around
// it and takes over the old one's name, tool, style, hiding, place and focus.
void QuickMarkup::replaceDocument(std::shared_ptr<EditorDocument> next) {
  CanvasView* old = canvas_;
  auto* fresh = new CanvasView(std::make_shared<EditorCanvasDocument>(next));
  fresh->setObjectName(old->objectName());
  fresh->model().setTool(old->model().tool());
  fresh->model().setStyle(old->model().style());
  fresh->model().setHiding(old->model().hiding());
  // Read before the old canvas is hidden, because hiding a widget takes its focus away.
  const bool hadFocus = old->hasFocus();
  // The old canvas keeps its document until it is deleted, and a late change there would otherwise
  // refresh the new canvas.
  document_->onChange = nullptr;
  document_->onChangedElsewhere = nullptr;
  if (QWidget* parent = old->parentWidget()) {
    fresh->setParent(parent);
    fresh->setGeometry(old->geometry());
    fresh->show();
    parent->setFocusProxy(fresh);
  }
  old->hide();
  // Deleted on a later turn of the event loop, as one of its own handlers may be running now.
  old->deleteLater();
  document_ = std::move(next);
  canvas_ = fresh;
  // Needs both members already replaced, since it wires whatever document_ and canvas_ hold. The
  // key filter needs no such step: it compares with canvas_ at each event.
  wireCallbacks();
  if (hadFocus) fresh->setFocus(Qt::OtherFocusReason);
  toolbar_->refresh();
}

}  // namespace Vorell
