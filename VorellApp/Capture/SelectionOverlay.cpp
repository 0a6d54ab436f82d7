#include "VorellApp/Capture/SelectionOverlay.h"

#include "VorellApp/Capture/ElementLocator.h"
#include "VorellCore/Capture/Geometry.h"
#include "VorellApp/Capture/OverlayAppearance.h"
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellApp/Capture/OverlayView.h"
#include "VorellApp/Capture/OverlayWindow.h"
#include "VorellCore/Capture/ScreenLayout.h"
#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Log/Log.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QWindow>

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Capture/InputGrab.h"
#include "VorellPlatform/Capture/PointerTrail.h"
#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/WindowShade.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Display/ApplicationConnection.h"
#include "VorellPlatform/Process/PageFaults.h"

#include <chrono>
#include <utility>
#include <variant>

namespace Vorell {

namespace {

// Long enough for the next capture of a series.
constexpr auto spareWindowsKeptFor = std::chrono::seconds(5);

constexpr int fadeInMilliseconds = 120;

VorellPlatform::ScreenGrabber& sharedGrabber() {
  static VorellPlatform::ScreenGrabber grabber(VorellPlatform::X11Display::shared());
  return grabber;
}

}  // namespace

SelectionOverlay::Sources SelectionOverlay::Sources::live() {
  Sources sources;
  sources.displays = [] { return VorellPlatform::currentDisplays(); };
  sources.windowSnapshots = [] { return VorellPlatform::currentWindowSnapshots(); };
  sources.desktopOrigin = [] {
    const auto display = VorellPlatform::X11Display::shared();
    return display ? VorellPlatform::currentScreenSpace(*display).desktopOrigin() : QPointF(0, 0);
  };
  sources.pointer = [] { return VorellPlatform::pointerLocation(); };
  VorellPlatform::followPointerEvents();
  sources.exactPointer = [](unsigned long time) { return VorellPlatform::pointerRootPositionsAt(time); };
  sources.pictureOf = [](const Display& display) -> std::optional<QImage> {
    std::set<std::uint32_t> panels;
    for (const auto number : ownPanelWindowNumbers()) panels.insert(static_cast<std::uint32_t>(number));
    auto result =
        sharedGrabber().take(CaptureTarget::display(display.id), VorellPlatform::currentDisplays(), true, panels, {});
    if (const auto* picture = std::get_if<Screenshot>(&result)) return picture->image;
    return std::nullopt;
  };
  sources.compositingManagerRuns = [] { return sharedGrabber().compositingManagerRuns(); };
  sources.locator = [] { return ElementLocator::accessibility(); };
  return sources;
}

SelectionOverlay::SelectionOverlay(HotkeyCenter& hotkeys, SettingsStore& settings, Sources sources)
    : hotkeys_(hotkeys),
      settings_(settings),
      sources_(std::move(sources)),
      locator_(sources_.locator ? sources_.locator() : ElementLocator::findingNothing()),
      alive_(std::make_shared<bool>(true)) {
  spareWindowsTimer_.setSingleShot(true);
  spareWindowsTimer_.setInterval(spareWindowsKeptFor);
  QObject::connect(&spareWindowsTimer_, &QTimer::timeout, [this] { dropSpareWindows(); });
}

SelectionOverlay::~SelectionOverlay() {
  *alive_ = false;
  if (isOpen()) {
    hotkeys_.unregister(HotkeyCenter::Identifier::overlayCancel);
    hotkeys_.unregister(HotkeyCenter::Identifier::overlayWholeScreen);
    hotkeys_.unregister(HotkeyCenter::Identifier::overlayToggleMagnifier);
  }
  firstFrames_.clear();
  for (const auto& window : windows_) delete window.data();
  for (const auto& window : spareWindows_) delete window.data();
}

std::vector<QWidget*> SelectionOverlay::windows() const {
  std::vector<QWidget*> result;
  for (const auto& window : windows_) {
    if (window) result.push_back(window.data());
  }
  return result;
}

QWidget* SelectionOverlay::keyWindow() const {
  return keyWindow_.data();
}

bool SelectionOverlay::holdsInput() const {
  return grab_ && grab_->holdsPointer() && grab_->holdsKeyboard();
}

void SelectionOverlay::beginSelection(std::optional<std::map<std::uint32_t, QImage>> frozenPictures,
                                      std::optional<std::vector<WindowSnapshot>> windows, Completion completion) {
  if (isOpen()) return;
  completion_ = std::move(completion);
  previousActiveWindow_ = QApplication::activeWindow();

  // Read before any overlay window exists, so none of them is in the list.
  const std::vector<WindowSnapshot> snapshots = windows ? std::move(*windows) : sources_.windowSnapshots();
  displays_ = sources_.displays();
  const std::int32_t leftOut =
      settings_.capturesOwnWindows() ? -1 : static_cast<std::int32_t>(QCoreApplication::applicationPid());
  ElementLocator* locator =
      settings_.detectsWindowParts() && permissionState(Permission::accessibility) == Permission::State::allowed
          ? locator_.get()
          : nullptr;
  const bool showsMagnifier = settings_.showsMagnifier();
  const bool offersMenus = frozenPictures.has_value();

  // Translucent windows need a compositing manager; without one the picture is what
  // lies under the dimming.
  const bool translucent = sources_.compositingManagerRuns();
  showedStills_ = frozenPictures.has_value() || !translucent;
  const auto pointer = sources_.pointer();
  const QPointF desktopOrigin = sources_.desktopOrigin();
  std::weak_ptr<bool> alive = alive_;
  OverlayWindow* underPointer = nullptr;
  for (const auto& display : displays_) {
    auto finish = [this, alive](std::optional<CaptureTarget> answer) {
      if (alive.lock() && *alive.lock()) endSelection(std::move(answer));
    };
    auto* view = new OverlayView(display, snapshots, leftOut, locator, showsMagnifier, offersMenus, finish);
    view->setExactPointer(sources_.exactPointer);
    view->setToggleMagnifier([this, alive] {
      if (alive.lock() && *alive.lock()) toggleMagnifier();
    });
    view->setWholeScreenKey([this, alive] {
      if (alive.lock() && *alive.lock()) chooseKeyWindowsDisplay();
    });
    const QRectF frame = ScreenSpace::desktopRect(display.frame, desktopOrigin);
    OverlayWindow* window = spareWindowFor(frame, translucent);
    if (window != nullptr) {
      window->setView(view);
    } else {
      window = new OverlayWindow(frame, view, translucent);
    }
    view->setPointerEntered([this, alive, window] {
      if (alive.lock() && *alive.lock()) focusKeyboardOn(window);
    });
    if (pointer && Geometry::contains(display.frame, *pointer)) {
      view->setPointer(*pointer - display.frame.topLeft());
      if (underPointer == nullptr) underPointer = window;
    }
    // Made now, unseen, on the screen it covers; its drawing memory comes later.
    window->makeNative();
    views_.push_back(view);
    windows_.emplace_back(window);
  }
  // Those of screens no longer there, or placed otherwise.
  dropSpareWindows();

  // Every display is pictured before the first overlay window shows, so no picture
  // holds an overlay.
  std::map<std::uint32_t, QImage> pictures;
  if (frozenPictures) {
    pictures = std::move(*frozenPictures);
  } else {
    for (const auto& display : displays_) {
      if (auto picture = sources_.pictureOf(display)) pictures.emplace(display.id, std::move(*picture));
    }
  }
  if (onPicturesTaken) onPicturesTaken(pictures);

  std::vector<OverlayWindow*> shaded;
  for (std::size_t index = 0; index < views_.size(); ++index) {
    OverlayView* view = views_[index];
    OverlayWindow* window = windows_[index].data();
    view->updateHover();
    if (const auto found = pictures.find(view->display().id); found != pictures.end()) {
      if (frozenPictures || !translucent) {
        view->picture().showFrozen(found->second);
      } else {
        view->picture().showMagnified(found->second);
      }
    }
    view->render();
    window->setWindowOpacity(0);
    window->show();
    if (!frozenPictures && !translucent && view->picture().showsFrozen()) shaded.push_back(window);
    registerOwnPanel(window->windowHandle());
  }
  if (windows_.empty()) {
    // No display to choose on: the answer is nothing, at once.
    log("overlay: no display to choose on");
    auto receiver = std::move(completion_);
    completion_ = nullptr;
    if (receiver) receiver(std::nullopt);
    return;
  }

  for (const auto& window : windows_) {
    auto* fade = new QPropertyAnimation(window.data(), "windowOpacity", window.data());
    fade->setDuration(fadeInMilliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  registerKeys();
  comeForward();

  OverlayWindow* key = underPointer != nullptr ? underPointer : windows_.front().data();
  if (sources_.grabsInput) grab_ = VorellPlatform::InputGrab::take(key->winId());
  if (grab_ && !grab_->holdsPointer()) log("overlay: another application holds the pointer");
  if (grab_ && !grab_->holdsKeyboard()) log("overlay: another application holds the keyboard");
  focusKeyboardOn(key);
  logDetail("overlay: open for choosing");
  // A window without a background shows the screen as it was read once it is mapped; the
  // server dims that at once, when the overlay already takes the pointer and keys, and the
  // first frame drawn here follows with the rest.
  for (OverlayWindow* window : shaded) {
    VorellPlatform::shadeWindow(window->winId(), OverlayAppearance::dimmingOpacity);
  }
  // The memory of the first frames gets its pages on other threads while the frames are
  // drawn, once the server shows the dimmed screen: new pages slow every thread of the
  // machine, the server's too, and so the screen's reading and the dimming.
  VorellPlatform::waitForServer(VorellPlatform::applicationConnection());
  for (const auto& window : windows_) firstFrames_.push_back(window->prepareFirstFrame());
}

void SelectionOverlay::focusKeyboardOn(OverlayWindow* window) {
  if (window == nullptr || keyWindow_ == window) return;
  keyWindow_ = window;
  window->raise();
  window->activateWindow();
  window->view()->setFocus(Qt::OtherFocusReason);
  if (grab_) grab_->moveKeyboardTo(window->winId());
}

void SelectionOverlay::registerKeys() {
  std::weak_ptr<bool> alive = alive_;
  auto guarded = [this, alive](void (SelectionOverlay::*action)()) {
    return [this, alive, action] {
      if (alive.lock() && *alive.lock()) (this->*action)();
    };
  };
  // A key another application holds stays unregistered; the view handles it while
  // its window has the keyboard.
  hotkeys_.registerHotkey(OverlayKeys::cancel, {}, HotkeyCenter::Identifier::overlayCancel, [this, alive] {
    if (alive.lock() && *alive.lock()) endSelection(std::nullopt);
  });
  hotkeys_.registerHotkey(OverlayKeys::wholeScreen, {}, HotkeyCenter::Identifier::overlayWholeScreen,
                          guarded(&SelectionOverlay::chooseDisplayUnderPointer));
  hotkeys_.registerHotkey(OverlayKeys::toggleMagnifier, {}, HotkeyCenter::Identifier::overlayToggleMagnifier,
                          guarded(&SelectionOverlay::toggleMagnifier));
}

void SelectionOverlay::chooseDisplayUnderPointer() {
  const auto pointer = sources_.pointer();
  if (!pointer) return;
  if (const auto display = ScreenLayout::displayAt(*pointer, displays_)) {
    endSelection(CaptureTarget::display(display->id));
  }
}

// The window manager may hand the keys to another overlay window as it maps it, so the
// window that received F is not always the one chosen for the keys (under the pointer).
void SelectionOverlay::chooseKeyWindowsDisplay() {
  if (keyWindow_) endSelection(CaptureTarget::display(keyWindow_->view()->display().id));
}

void SelectionOverlay::toggleMagnifier() {
  const bool shows = !settings_.showsMagnifier();
  settings_.setShowsMagnifier(shows);
  for (auto* view : views_) view->setShowsMagnifier(shows);
}

void SelectionOverlay::endSelection(std::optional<CaptureTarget> answer) {
  if (!isOpen()) return;
  hotkeys_.unregister(HotkeyCenter::Identifier::overlayCancel);
  hotkeys_.unregister(HotkeyCenter::Identifier::overlayWholeScreen);
  hotkeys_.unregister(HotkeyCenter::Identifier::overlayToggleMagnifier);

  grab_.reset();
  firstFrames_.clear();
  // The windows stay a while, hidden, for the next selection: a new window's drawing memory
  // costs the display server more to take in than the whole frame takes to draw. Their
  // views and the pictures they hold go.
  dropSpareWindows();
  for (const auto& window : windows_) {
    if (window) {
      window->hide();
      window->dropView();
      spareWindows_.push_back(window);
    }
  }
  spareWindowsTimer_.start();
  windows_.clear();
  views_.clear();
  keyWindow_.clear();

  if (previousActiveWindow_) previousActiveWindow_->activateWindow();
  previousActiveWindow_.clear();

  auto receiver = std::move(completion_);
  completion_ = nullptr;
  if (receiver) receiver(std::move(answer));
}

OverlayWindow* SelectionOverlay::spareWindowFor(const QRectF& frame, bool translucent) {
  for (auto& spare : spareWindows_) {
    if (spare && spare->covers(frame, translucent)) return std::exchange(spare, nullptr).data();
  }
  return nullptr;
}

void SelectionOverlay::dropSpareWindows() {
  spareWindowsTimer_.stop();
  for (const auto& window : spareWindows_) {
    if (window) window->deleteLater();
  }
  spareWindows_.clear();
}

bool SelectionOverlay::ensureScreenRecordingPermission() {
  if (permissionState(Permission::screenRecording) == Permission::State::allowed) return true;
  askPermission(Permission::screenRecording);
  return false;
}

}  // namespace Vorell
