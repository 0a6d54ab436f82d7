/*
 * Drives image and text captures through a chain of callbacks: a command marks the coordinator
 * busy, opens the selection, lets the screen settle, has the picture taken on a pool thread and
 * handles the result back on the main thread. Images are then encoded, written, copied and
 * followed up; text pictures go to recognition instead and may be cut from the selection's stills.
 * isBusy_ admits one run at a time, so each path has to end by clearing it. Callbacks test the
 * shared alive_ flag before touching the object. While quitting_ is set, written pictures queue up
 * until resumeAfterQuitCancelled.
 */
#include "VorellApp/Capture/CaptureCoordinator.h"

#include "VorellApp/Capture/CountdownBadge.h"
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Capture/MarkupPlace.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Placement/PlaneRect.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Sidecars/CaptureNaming.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Display/WindowActivation.h"
#include "VorellPlatform/Process/FreeMemory.h"

#include <string>
#include <utility>
#include <variant>

namespace Vorell {

namespace {

// The overlay's windows are gone by then, and the windows below have repainted.
constexpr double settleSeconds = 0.15;
// Also used for the warning that a picture reached the clipboard but not the disk, since that text
// carries an error description to read.
constexpr double failureSeconds = 4;
// How long after a capture its freed memory is given back, unless another capture comes.
constexpr double quietSeconds = 3;

// The application's visible top-level windows other than its registered panels.
std::set<std::uint32_t> ownOrdinaryWindows() {
  std::set<std::uint32_t> windows;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    // The handle test comes first because winId() would create a native window for a QWindow that
    // has none yet.
    if (window->handle() == nullptr || !window->isVisible() || isOwnPanel(window)) continue;
    windows.insert(static_cast<std::uint32_t>(window->winId()));
  }
  return windows;
}

}  // namespace

// Wires the real system into the closures. Several of them hold hotkeys and settings by reference,
// so both must outlive the returned Sources and its copies.
CaptureCoordinator::Sources CaptureCoordinator::Sources::live(HotkeyCenter& hotkeys, SettingsStore& settings) {
  Sources sources;
  sources.overlay = std::make_shared<SelectionOverlay>(hotkeys, settings);
  // The closures hold the overlay weakly; the overlay field of Sources is what keeps it alive.
  std::weak_ptr<SelectionOverlay> overlay = sources.overlay;
  // The selection pictures every display before its windows show; the stills are kept until
  // its answer has been dealt with.
  auto stills = std::make_shared<std::map<std::uint32_t, QImage>>();
  // Copying the map is cheap, as QImage shares its pixels until one side writes to them.
  sources.overlay->onPicturesTaken = [stills](const std::map<std::uint32_t, QImage>& taken) { *stills = taken; };
  // Wraps an answer so that the stills are cleared only after it returns. textSelectionAnswered
  // asks for its cut-out inside that call, so clearing first would leave nothing to cut from. Work
  // the answer postpones can no longer count on the stills.
  const auto thenDropStills = [stills](Answer answer) {
    return [stills, answer = std::move(answer)](std::optional<CaptureTarget> target) {
      answer(std::move(target));
      stills->clear();
    };
  };
  // The two empty arguments mean a live selection; beginFrozenSelection passes pictures and
  // windows in their place.
  sources.beginSelection = [overlay, thenDropStills](Answer answer) {
    if (auto open = overlay.lock()) open->beginSelection(std::nullopt, std::nullopt, thenDropStills(std::move(answer)));
  };
  sources.ensureScreenRecordingPermission = [] { return SelectionOverlay::ensureScreenRecordingPermission(); };
  sources.displays = [] { return VorellPlatform::currentDisplays(); };

  // The grabber speaks to the X server over a connection of its own and touches no
  // Qt object, so the picture is taken on a pool thread while the main loop goes on.
  auto grabber = std::make_shared<VorellPlatform::ScreenGrabber>(VorellPlatform::X11Display::open());
  // The task owns the request and shares the grabber, so it can finish even if the coordinator is
  // destroyed meanwhile. Nothing here calls the task off; the callback given as done has to find
  // out for itself whether its owner still lives.
  sources.takePicture = [grabber](PictureRequest request, PictureTaken done) {
    QThreadPool::globalInstance()->start([grabber, request = std::move(request), done = std::move(done)] {
      auto result =
          grabber->take(request.target, request.displays, request.ownWindowsIn, request.ownPanels, request.ownWindows);
      // Posting with no delay moves the result from the pool thread to the main loop. The lambda
      // is mutable because a const capture could not be moved from.
      Vorell::runAfterDelay(0, [done, result = std::move(result)]() mutable { done(std::move(result)); });
    });
  };
  sources.pictureFromSelection = [overlay, stills,
                                  grabber](const PictureRequest& request) -> std::optional<Screenshot> {
    const auto open = overlay.lock();
    // An empty answer sends the caller the long way, through the settling wait and a fresh
    // picture.
    if (!open || !open->showedStills()) return std::nullopt;
    return grabber->cut(*stills, request.target, request.displays, request.ownWindowsIn, request.ownWindows);
  };
  sources.runAfterDelay = [](double seconds, std::function<void()> closure) {
    Vorell::runAfterDelay(seconds, std::move(closure));
  };
  sources.now = [] { return std::chrono::system_clock::now(); };
  sources.timeZone = [] { return QTimeZone::systemTimeZone(); };
  sources.showNotice = [](const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
    Vorell::showNotice(text, kind, place, seconds);
  };
  sources.showWorkingNotice = [](const QString& text) { Vorell::showWorkingNotice(text); };
  sources.hideWorkingNotice = [] { Vorell::hideWorkingNotice(); };
  sources.recognizeText = [](const QImage& picture, std::function<void(TextResults::Recognized)> done) {
    TextResults::recognize(picture, std::move(done));
  };
  sources.prepareTextReading = [] { TextResults::prepare(); };
  sources.copyRecognizedText = [](const QString& text) { TextResults::copyRecognizedText(text, true); };
  sources.pasteboard = std::make_shared<VorellPlatform::SystemPasteboard>();

  sources.pictureEveryDisplay = [grabber](PictureRequest request, FrozenScreensTaken done) {
    QThreadPool::globalInstance()->start([grabber, request = std::move(request), done = std::move(done)] {
      FrozenScreens screens;
      // Displays are pictured one after another within a single task. One that fails gets no entry
      // in the map, so readers must look ids up rather than expect every requested display.
      for (const Display& display : request.displays) {
        auto taken = grabber->take(CaptureTarget::display(display.id), request.displays, request.ownWindowsIn,
                                   request.ownPanels, request.ownWindows);
        if (auto* picture = std::get_if<Screenshot>(&taken)) screens.pictures[display.id] = std::move(*picture);
      }
      screens.windows = VorellPlatform::currentWindowSnapshots();
      Vorell::runAfterDelay(0, [done, screens = std::move(screens)]() mutable { done(std::move(screens)); });
    });
  };
  sources.beginFrozenSelection = [overlay, thenDropStills](std::map<std::uint32_t, QImage> pictures,
                                                           std::vector<WindowSnapshot> windows, Answer answer) {
    if (auto open = overlay.lock()) {
      open->beginSelection(std::move(pictures), std::move(windows), thenDropStills(std::move(answer)));
    }
  };
  sources.holdEscape = [&hotkeys](std::function<void()> cancel) {
    return hotkeys.registerHotkey(OverlayKeys::cancel, {}, HotkeyCenter::Identifier::delayCancel, std::move(cancel));
  };
  // Must name the same identifier as holdEscape, since that is how the hot key to drop is found.
  sources.releaseEscape = [&hotkeys] { hotkeys.unregister(HotkeyCenter::Identifier::delayCancel); };
  sources.yieldActivation = [] {
    // Only a program in front of others has something to give back.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) VorellPlatform::yieldToOtherProgram();
  };
  sources.closeOwnMenu = [] {
    QWidget* menu = QApplication::activePopupWidget();
    if (menu == nullptr) return false;
    menu->close();
    return true;
  };
  // Reduces the editor's error to its text, so followUpCapture can pass it on as a plain string.
  sources.makeMarkup = [&settings](const FileURL& url, std::optional<std::size_t> screen,
                                   const QRectF& place) -> std::variant<std::shared_ptr<QuickMarkup>, std::string> {
    auto made = QuickMarkup::make(url, screen, place, settings, QuickMarkup::Sources::live());
    if (auto* error = std::get_if<EditorError>(&made)) return error->errorDescription();
    return std::get<std::shared_ptr<QuickMarkup>>(std::move(made));
  };
  sources.presentMarkup = [](QuickMarkup& sheet) { sheet.presentQuickMarkup(); };
  // Keeps the order of messageScreens(): deliverCapture uses the first frame's height, and
  // followUpCapture passes a position in this list on as the screen.
  sources.screenFrames = [] {
    std::vector<QRectF> frames;
    for (const auto& screen : currentPlacementScreens().messageScreens()) frames.push_back(screen.whole);
    return frames;
  };
  return sources;
}

CaptureCoordinator::CaptureCoordinator(SettingsStore& settings, CaptureStore& store, Sources sources)
    : settings_(settings), store_(store), sources_(std::move(sources)), alive_(std::make_shared<bool>(true)) {}

std::unique_ptr<CaptureCoordinator> CaptureCoordinator::live(SettingsStore& settings, CaptureStore& store,
                                                             HotkeyCenter& hotkeys) {
  return std::make_unique<CaptureCoordinator>(settings, store, Sources::live(hotkeys, settings));
}

// Callbacks check both that the flag can be locked and that it is still true. The lock alone is
// not enough: if the coordinator is destroyed while one callback holds the flag, another could
// still lock it, and only the false value tells it to stop.
CaptureCoordinator::~CaptureCoordinator() {
  *alive_ = false;
}

// The settings are read here, once the screen may be read, so changing them while the selection is
// open does not alter this capture. A refused permission returns before setBusy, leaving the
// coordinator idle and the earlier intent in place.
void CaptureCoordinator::captureImage(bool forcedMarkup) {
  if (quitting_ || isBusy_) return;
  if (!sources_.ensureScreenRecordingPermission()) return;
  imageIntent_ = ImageIntent{settings_.afterCapture(), settings_.autoCopyToClipboard(), forcedMarkup};
  openSelection(&CaptureCoordinator::selectionAnswered);
}

// Shared start of image and text captures; the member pointer names the step that receives the
// answer. Callers have already checked quitting_ and isBusy_.
void CaptureCoordinator::openSelection(void (CaptureCoordinator::*answered)(std::optional<CaptureTarget>,
                                                                            const std::vector<Display>&)) {
  // Set before the selection opens, so a second command given while the user is choosing is
  // refused.
  setBusy(true);
  // One list of displays serves the whole capture, from the selection to the place.
  std::vector<Display> displays = sources_.displays();
  std::weak_ptr<bool> alive = alive_;
  // The display list is captured by value because this function has returned by the time the
  // answer comes.
  sources_.beginSelection([this, alive, displays, answered](std::optional<CaptureTarget> target) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    (this->*answered)(std::move(target), displays);
  });
}

void CaptureCoordinator::selectionAnswered(std::optional<CaptureTarget> target, const std::vector<Display>& displays) {
  // A cancelled capture keeps the intent; the next capture replaces it.
  settleThen(std::move(target), displays, &CaptureCoordinator::takePicture);
}

// Passes a chosen target on to the next step after 0.15 seconds, leaving isBusy_ set during the
// wait. With no target there is no later step to clear it, so it is cleared here at once.
void CaptureCoordinator::settleThen(std::optional<CaptureTarget> target, const std::vector<Display>& displays,
                                    void (CaptureCoordinator::*next)(const CaptureTarget&,
                                                                     const std::vector<Display>&)) {
  if (!target) {
    setBusy(false);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  sources_.runAfterDelay(settleSeconds, [this, alive, target = *target, displays, next] {
    const auto living = alive.lock();
    if (!living || !*living) return;
    (this->*next)(target, displays);
  });
}

// Collects window ids while still on the main thread, because the pool task that uses them must
// not walk Qt's windows. The flag for including own windows is likewise read once, at this moment,
// and travels with the request.
CaptureCoordinator::PictureRequest CaptureCoordinator::pictureRequest(const CaptureTarget& target,
                                                                      const std::vector<Display>& displays) const {
  PictureRequest request{target, displays, capturesOwnWindowsFlag.load(), {}, ownOrdinaryWindows()};
  for (const auto number : ownPanelWindowNumbers()) request.ownPanels.insert(static_cast<std::uint32_t>(number));
  return request;
}

void CaptureCoordinator::takePicture(const CaptureTarget& target, const std::vector<Display>& displays) {
  std::weak_ptr<bool> alive = alive_;
  // The target and displays are kept along with the callback because deliverCapture may need them
  // to work out where a mark-up sheet belongs.
  sources_.takePicture(pictureRequest(target, displays), [this, alive, target, displays](Screenshot::Result result) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    pictureTaken(std::move(result), target, displays);
  });
}

// Last step of an image capture, whether it worked or not. deliverCapture may have adopted a sheet
// before it returns, which is why the busy state is derived from markup_ rather than simply
// cleared. A plain capture leaves markup_ null and ends idle here.
void CaptureCoordinator::pictureTaken(Screenshot::Result result, const CaptureTarget& target,
                                      const std::vector<Display>& displays) {
  if (const auto* picture = std::get_if<Screenshot>(&result)) {
    deliverCapture(picture->image, target, displays, picture->scale);
  } else {
    captureFailed(std::get<CaptureFailure>(result).description(currentInterfaceLanguage()));
  }
  // A quick mark-up sheet keeps the capture busy until it ends.
  setBusy(markup_ != nullptr);
}

void CaptureCoordinator::grabText() {
  if (quitting_ || isBusy_) return;
  if (!sources_.ensureScreenRecordingPermission()) return;
  // Called before the selection opens, so the reader can get ready while the user is still
  // choosing.
  if (sources_.prepareTextReading) sources_.prepareTextReading();
  // The intent of an earlier image capture is left as it is.
  openSelection(&CaptureCoordinator::textSelectionAnswered);
}

// Tries the selection's own stills first and otherwise joins the same settling path as an image
// capture. A cancelled selection also goes to settleThen, which ends the run. This must stay
// synchronous, as the stills are dropped when it returns.
void CaptureCoordinator::textSelectionAnswered(std::optional<CaptureTarget> target,
                                               const std::vector<Display>& displays) {
  // The stills the user chose on need no new picture, and so no wait for the screen to settle.
  if (target && sources_.pictureFromSelection) {
    if (auto picture = sources_.pictureFromSelection(pictureRequest(*target, displays))) {
      textPictureTaken(std::move(*picture));
      return;
    }
  }
  settleThen(std::move(target), displays, &CaptureCoordinator::takeTextPicture);
}

void CaptureCoordinator::takeTextPicture(const CaptureTarget& target, const std::vector<Display>& displays) {
  std::weak_ptr<bool> alive = alive_;
  sources_.takePicture(pictureRequest(target, displays), [this, alive](Screenshot::Result result) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    textPictureTaken(std::move(result));
  });
}

// Takes either a fresh picture or one cut from the stills. Nothing is written to disk on this
// path. isBusy_ stays set until textRecognized or textFailed clears it.
void CaptureCoordinator::textPictureTaken(Screenshot::Result result) {
  if (const auto* failure = std::get_if<CaptureFailure>(&result)) {
    textFailed(failure->description(currentInterfaceLanguage()));
    return;
  }
  // The reading starts before the notice is drawn; its answer comes after, on this thread.
  std::weak_ptr<bool> alive = alive_;
  sources_.recognizeText(std::get<Screenshot>(result).image, [this, alive](TextResults::Recognized recognized) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    textRecognized(std::move(recognized));
  });
  sources_.showWorkingNotice(
      QString::fromStdString(phrase("正在讀取文字…", "Reading the text…", currentInterfaceLanguage())));
}

// Ends a text capture on each of its three outcomes: an error goes through textFailed, which
// clears the busy state itself, while empty and found text both reach the setBusy call at the end.
void CaptureCoordinator::textRecognized(TextResults::Recognized recognized) {
  if (const auto* error = std::get_if<TextRecognitionError>(&recognized)) {
    textFailed(message(*error, currentInterfaceLanguage()));
    return;
  }
  const QString& text = std::get<QString>(recognized);
  if (text.isEmpty()) {
    notice("這個範圍裡找不到文字", "No text was found in that area", NoticeKind::warning, 3);
  } else {
    sources_.hideWorkingNotice();
    sources_.copyRecognizedText(text);
  }
  setBusy(false);
}

void CaptureCoordinator::textFailed(const std::string& description) {
  notice("文字辨識失敗：" + description, "Text recognition failed: " + description, NoticeKind::failure,
         failureSeconds);
  setBusy(false);
}

// Order matters here: the PNG is encoded once, written to the store, then put on the clipboard,
// and only then announced and followed up. A failure to encode or save returns early, so
// onCaptureMade and the follow-up concern only pictures that have a file.
void CaptureCoordinator::deliverCapture(const QImage& picture, const CaptureTarget& target,
                                        const std::vector<Display>& displays, double scale) {
  // The fallback serves a call made without captureImage having fixed an intent. The intent is
  // reset right after, so it applies to one picture and cannot leak into the next.
  const ImageIntent intent =
      imageIntent_.value_or(ImageIntent{settings_.afterCapture(), settings_.autoCopyToClipboard(), false});
  imageIntent_.reset();

  auto encoded = Screenshot::pngData(picture, scale);
  if (const auto* error = std::get_if<CaptureError>(&encoded)) {
    captureFailed(message(*error));
    return;
  }
  // A reference into encoded, and the view given to savePNG does not own its bytes either; encoded
  // must stay alive and unchanged until the clipboard write further down.
  const QByteArray& png = std::get<QByteArray>(encoded);
  // The name comes from the moment of writing, not of the command. Later steps use the URL savePNG
  // returns rather than this base.
  const std::string base = CaptureNaming::timestampName(sources_.now(), sources_.timeZone());
  auto saved = store_.savePNG(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), base,
                              sources_.fileCalls ? *sources_.fileCalls : TransactionCalls::system());
  if (const auto* failure = std::get_if<CaptureStore::Failure>(&saved)) {
    // The conditions run left to right, so the clipboard is written only when the user asked for
    // copying. If that works the user gets a warning instead of a failure, even for a capture
    // meant for a mark-up sheet, because without a file no sheet is opened.
    const std::string description = failure->description(currentInterfaceLanguage(), store_.folder);
    // A full disk must not lose the picture too: it goes where the user asked it to go as well.
    if (intent.autoCopy && sources_.pasteboard && sources_.pasteboard->writeImage(picture, scale, png)) {
      notice("擷取已放在剪貼簿，但沒有存下來：" + description,
             "The capture is on the clipboard, but it was not saved: " + description, NoticeKind::warning,
             failureSeconds);
      return;
    }
    captureFailed(description);
    return;
  }
  const FileURL url = std::get<FileURL>(saved);
  log("capture: written as " + url.filename().string());

  PendingDelivery delivery{url, intent, std::nullopt, std::nullopt};
  // Having a place is what marks a delivery as bound for a sheet, both below and in
  // followUpCapture. For example, forcedMarkup with an after setting of editor still gets a place
  // and opens a sheet, not the editor.
  if (intent.forcedMarkup || intent.after == AfterCapture::markUp) {
    const std::vector<QRectF> screens = sources_.screenFrames ? sources_.screenFrames() : std::vector<QRectF>{};
    const double firstScreenHeight = screens.empty() ? 0 : screens.front().height();
    delivery.place = markupPlace(target, displays, picture.size(), scale, firstScreenHeight);
  }
  // The sheet decides about the clipboard itself.
  if (!delivery.place && intent.autoCopy && sources_.pasteboard) {
    // The change count is read straight after a successful write, so a later comparison can tell
    // whether something else was copied since. If the write fails, copiedAt stays empty and the
    // follow-up makes no claim about the clipboard.
    if (sources_.pasteboard->writeImage(picture, scale, png)) delivery.copiedAt = sources_.pasteboard->changeCount();
  }

  if (onCaptureMade) onCaptureMade();
  returnMemoryWhenQuiet();
  // Comes after onCaptureMade, so pictures written during a quit are still counted. What waits is
  // the notice, editor or sheet, which resumeAfterQuitCancelled brings about later.
  if (quitting_) {
    pendingDeliveries_.push_back(std::move(delivery));
    return;
  }
  if (auto failure = followUpCapture(delivery, nullptr)) captureFailed(*failure);
}

// Picks one ending for a written picture: a sheet if it has a place, otherwise the editor, a
// notice or both. A returned text is an error for the caller to show; nullopt means it was dealt
// with. It can run long after the write, when a cancelled quit releases waiting deliveries.
std::optional<std::string> CaptureCoordinator::followUpCapture(const PendingDelivery& delivery,
                                                               const std::function<void(const FileURL&)>& opener) {
  if (delivery.place) {
    std::optional<std::size_t> screen;
    const std::vector<QRectF> screens = sources_.screenFrames ? sources_.screenFrames() : std::vector<QRectF>{};
    // The first screen touched wins, not the one holding most of the picture. With screens
    // spanning x 0 to 1920 and 1920 to 3840, a place from 1900 to 2100 gets index 0 although 180
    // of its 200 points lie on the second. If none is touched, the sheet is made without a screen.
    for (std::size_t index = 0; index < screens.size(); ++index) {
      if (PlaneRect::intersects(screens[index], *delivery.place)) {
        screen = index;
        break;
      }
    }
    if (!sources_.makeMarkup) return std::string("no quick mark-up sheet can be made");
    auto made = sources_.makeMarkup(delivery.url, screen, *delivery.place);
    if (auto* failure = std::get_if<std::string>(&made)) return *failure;
    const auto sheet = std::get<std::shared_ptr<QuickMarkup>>(std::move(made));
    // Adopted before it is shown, so its callbacks are already wired if it ends while being
    // presented.
    adoptMarkup(sheet);
    if (sources_.presentMarkup) sources_.presentMarkup(*sheet);
    return std::nullopt;
  }
  const bool toEditor = delivery.intent.after == AfterCapture::editor;
  // A given opener replaces onImageSaved. With neither set, the picture simply stays in its
  // folder.
  const auto open = [&] {
    if (opener) {
      opener(delivery.url);
    } else if (onImageSaved) {
      onImageSaved(delivery.url);
    }
  };
  // Guards the notice against a stale claim. If the count was 41 after the copy and is 43 when a
  // cancelled quit lets this run, the clipboard holds something else, so the editor opens silently
  // or the notice names the file instead.
  const bool stillOnClipboard =
      delivery.copiedAt && sources_.pasteboard && *delivery.copiedAt == sources_.pasteboard->changeCount();
  if (stillOnClipboard) {
    if (toEditor) {
      notice("已複製到剪貼簿", "Copied to the clipboard", NoticeKind::success, 1.6);
      open();
    } else {
      notice("已擷取並複製到剪貼簿", "Captured and copied to the clipboard", NoticeKind::success, 2.2);
    }
    return std::nullopt;
  }
  if (toEditor) {
    open();
    return std::nullopt;
  }
  const std::string name = delivery.url.filename().string();
  notice("已擷取，存於 " + name, "Captured as " + name, NoticeKind::success, 2.2);
  return std::nullopt;
}

// Wires the callbacks that end the sheet's life. They are stored in the sheet itself, so they hold
// it weakly; a strong pointer would make the sheet own itself and never be freed.
void CaptureCoordinator::adoptMarkup(const std::shared_ptr<QuickMarkup>& sheet) {
  markup_ = sheet;
  // Changes nothing during a normal capture, which is busy already. It matters when a cancelled
  // quit opens a waiting sheet from an idle state.
  setBusy(true);
  // Whether the editor took the sheet's unsaved document, shared by the two endings.
  auto transferred = std::make_shared<bool>(false);
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<QuickMarkup> weakSheet = sheet;
  sheet->onTransfer = [this, alive, weakSheet, transferred](std::shared_ptr<EditorDocument> document,
                                                            std::function<void(bool)> done) {
    const auto living = alive.lock();
    const auto open = weakSheet.lock();
    // The transfer is refused for a sheet that is no longer the open one, or when no editor is
    // connected. The false answer tells the sheet that its document was not taken.
    if (!living || !*living || !open || open != markup_ || !onUnkeptPicture) {
      done(false);
      return;
    }
    auto answered = std::make_shared<bool>(false);
    onUnkeptPicture(std::move(document), [answered, transferred, done](bool ok) {
      // Only the first answer counts. If the editor answered true and then false, transferred
      // stays true and done is not called a second time.
      if (std::exchange(*answered, true)) return;
      *transferred = ok;
      done(ok);
    });
  };
  sheet->onQuitReview = [this, alive](std::shared_ptr<EditorDocument> document,
                                      std::shared_ptr<EditorQuitReview> review, std::function<void(bool)> done) {
    const auto living = alive.lock();
    // Without a handler the answer is false, meaning the quit may not go on, so unkept marks are
    // not passed over silently.
    if (!living || !*living || !onMarkupQuitReview) {
      done(false);
      return;
    }
    onMarkupQuitReview(std::move(document), std::move(review), std::move(done));
  };
  sheet->onFinish = [this, alive, weakSheet, transferred](QuickMarkup::Outcome outcome, const FileURL& url) {
    const auto living = alive.lock();
    const auto open = weakSheet.lock();
    if (!living || !*living || !open || open != markup_) return;
    // Reads transferred at the moment the sheet ends, so an answer given by the editor after the
    // wiring is taken into account.
    markupFinished(outcome, url, *transferred);
  };
}

void CaptureCoordinator::markupFinished(QuickMarkup::Outcome outcome, const FileURL& url, bool transferred) {
  // The sheet is still on the stack that ended it; it goes once that stack has unwound.
  Vorell::runAfterDelay(0, [finished = std::move(markup_)]() mutable { finished.reset(); });
  markup_.reset();
  // Comes after markup_ is cleared, so a listener of onBusyChanged already finds no open sheet.
  setBusy(false);
  const std::string name = url.filename().string();
  switch (outcome) {
    case QuickMarkup::Outcome::copied:
      notice("已複製到剪貼簿", "Copied to the clipboard", NoticeKind::success, 1.6);
      break;
    case QuickMarkup::Outcome::saved:
      notice("已存到擷取資料夾：" + name, "Saved to the captures folder: " + name, NoticeKind::success, 2.4);
      break;
    case QuickMarkup::Outcome::toEditor:
      // The editor holds the live document in this case; opening the file as well would bring the
      // picture up a second time.
      if (transferred) break;
      if (onImageSaved) {
        onImageSaved(url);
      } else {
        log("markup: no editor to open " + name + " in");
      }
      break;
    case QuickMarkup::Outcome::cancelled:
      break;
  }
}

// quitting_ is cleared first, so pictures finished from here on are followed up directly. The
// queue is moved into a local list before the loop, so nothing a follow-up triggers can change the
// list being walked.
void CaptureCoordinator::resumeAfterQuitCancelled(const std::function<void(const FileURL&)>& opener) {
  quitting_ = false;
  std::vector<PendingDelivery> deliveries = std::exchange(pendingDeliveries_, {});
  if (markup_) markup_->handOver().cancelQuitReview();
  // A mark-up sheet that cannot be made reports here, each with its own notice.
  for (const auto& delivery : deliveries) {
    if (auto failure = followUpCapture(delivery, opener)) captureFailed(*failure);
  }
}

// Each call starts its own timer, and the number it captured tells whether it is still the latest.
// Say capture 5 is written at second 0 and capture 6 at second 2: the timer at second 3 finds 6
// instead of 5 and does nothing, and the one at second 5 gives the memory back.
void CaptureCoordinator::returnMemoryWhenQuiet() {
  // Only the PNG bytes on the clipboard stay of a capture. The memory its buffers used is
  // given back once no capture has followed for a while, off the main thread.
  const std::uint64_t capture = ++capturesWritten_;
  std::weak_ptr<bool> alive = alive_;
  sources_.runAfterDelay(quietSeconds, [this, alive, capture] {
    const auto living = alive.lock();
    if (!living || !*living || capture != capturesWritten_) return;
    QThreadPool::globalInstance()->start([] { VorellPlatform::returnFreeMemory(); });
  });
}

// Reports only real changes, so repeated calls with the same value are harmless. The new value is
// stored before the listener runs, so isBusy() agrees with what the listener is told.
void CaptureCoordinator::setBusy(bool busy) {
  if (isBusy_ == busy) return;
  isBusy_ = busy;
  if (onBusyChanged) onBusyChanged(busy);
}

// Callers pass both wordings, and the language is chosen when the notice is shown. A capture that
// ends after the interface language changed therefore speaks the new one.
void CaptureCoordinator::notice(std::string_view traditionalChinese, std::string_view english, NoticeKind kind,
                                double seconds) {
  const std::string text = phrase(traditionalChinese, english, currentInterfaceLanguage());
  sources_.showNotice(QString::fromStdString(text), kind, MessagePlace::bottom(), seconds);
}

// Only shows the notice; unlike textFailed it leaves isBusy_ alone, because pictureTaken settles
// that after success and failure alike.
void CaptureCoordinator::captureFailed(const std::string& description) {
  notice("擷取失敗：" + description, "Capture failed: " + description, NoticeKind::failure, failureSeconds);
}

}  // namespace Vorell
