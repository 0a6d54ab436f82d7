/*
 * Carries one recording from the choice of an area to a saved or discarded file. recordCommand()
 * opens the selection, areaChosen() passes its result to beginRecordingSession(), and from then on
 * buttons, hotkeys and the countdown feed handleRecordingEvent(), which asks RecordingPhase for
 * the next phase and does its work. session_ holds what belongs to the current take and is null
 * between takes. Recorders answer later, so their answers are compared with session_->recorder,
 * and those on their way out wait in retiring(). endRecordingSession() is the common way out;
 * alive_ turns away callbacks that outlast the coordinator.
 */
#include "VorellApp/Recording/RecordingCoordinator.h"

#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Recording/BarPanel.h"
#include "VorellApp/Timing/MainThread.h"
#include "VorellApp/Recording/RecordingFrameOverlay.h"
#include "VorellApp/Recording/RecordingFrameView.h"
#include "VorellApp/Recording/RecordingToolbar.h"
#include "VorellApp/Recording/ScreenDraw.h"
#include "VorellApp/Recording/ScreenRecorder.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Recording/RecordingFrame.h"
#include "VorellCore/Recording/RecordingLog.h"
#include "VorellCore/Recording/VideoSize.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureNaming.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "VorellPlatform/Capture/CurrentDisplays.h"

namespace Vorell {

namespace {

using Identifier = HotkeyCenter::Identifier;

QString sizeText(const PixelSize& size) {
  return QString::number(size.width) + QStringLiteral(" × ") + QString::number(size.height);
}

}  // namespace

// Defined here, where the types behind the session's unique_ptr members are complete; destroying
// or moving them needs the full definitions.
RecordingCoordinator::Session::Session() = default;
RecordingCoordinator::Session::~Session() = default;
RecordingCoordinator::Session::Session(Session&&) noexcept = default;
RecordingCoordinator::Session& RecordingCoordinator::Session::operator=(Session&&) noexcept = default;

// Builds the sources for the running application. sources.overlay owns the selection overlay,
// while the closures that begin and end a selection hold it weakly and do nothing once it has
// gone.
RecordingCoordinator::Sources RecordingCoordinator::Sources::live(HotkeyCenter& hotkeys, SettingsStore& settings) {
  Sources sources;
  sources.overlay = std::make_shared<SelectionOverlay>(hotkeys, settings);
  std::weak_ptr<SelectionOverlay> overlay = sources.overlay;
  // The selection pictures every display before its windows show; the one chosen is the still
  // under a frame that cannot be see-through, and the others are let go at once.
  auto pictures = std::make_shared<std::map<std::uint32_t, QImage>>();
  // Both closures share this one map. Each selection replaces its whole content, so pictures from
  // an earlier selection cannot be mistaken for new ones.
  sources.overlay->onPicturesTaken = [pictures](const std::map<std::uint32_t, QImage>& taken) { *pictures = taken; };
  // Gives a picture out once: it is copied before the map is cleared, and a second call finds the
  // map empty and returns nothing. Calling it even when the picture is not wanted is what frees
  // the memory of the other displays' pictures.
  sources.pictureAtStart = [pictures](const Display& display) -> std::optional<QImage> {
    std::optional<QImage> picture;
    if (const auto found = pictures->find(display.id); found != pictures->end()) picture = found->second;
    pictures->clear();
    return picture;
  };
  sources.ensureScreenRecordingPermission = [] { return SelectionOverlay::ensureScreenRecordingPermission(); };
  sources.displays = [] { return VorellPlatform::currentDisplays(); };
  sources.beginSelection = [overlay](Answer answer) {
    if (auto open = overlay.lock()) open->beginSelection(std::nullopt, std::nullopt, std::move(answer));
  };
  sources.endSelection = [overlay] {
    if (auto open = overlay.lock()) open->endSelection(std::nullopt);
  };
  sources.screenOf = [](const Display& display) -> QScreen* {
    for (QScreen* screen : QGuiApplication::screens()) {
      if (VorellPlatform::screenDisplayID(*screen) == display.id) return screen;
    }
    return nullptr;
  };
  sources.compositingManagerRuns = [] { return windowsCanBeTranslucent(); };
  sources.showNotice = [](const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
    Vorell::showNotice(text, kind, place, seconds);
  };
  // The returned pointer owns the timer, so dropping the last reference destroys the QTimer and
  // with it any tick still to come; stopTimers() relies on this. Seconds become whole
  // milliseconds, so 0.25 gives an interval of 250.
  sources.startTimer = [](double seconds, bool repeats, std::function<void()> fire) -> Timer {
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(!repeats);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(seconds * 1000));
    QObject::connect(timer.get(), &QTimer::timeout, std::move(fire));
    timer->start();
    return timer;
  };
  // Seconds since the epoch, with milliseconds as the fraction. The value is far above zero, which
  // lets a startedAt of 0 mean that no recorder has started.
  sources.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  sources.date = [] { return std::chrono::system_clock::now(); };
  sources.timeZone = [] { return QTimeZone::systemTimeZone(); };
  sources.microphonePermission = [] { return permissionState(Permission::microphone); };
  // No session here asks the user about the microphone: the answer is there at once.
  sources.askMicrophone = [](std::function<void()> answered) { onMainThread(nullptr, std::move(answered)); };
  sources.makeRecorder = [](const RecordingOptions& options, const std::filesystem::path& url) {
    return std::make_shared<ScreenRecorder>(options, url);
  };
  sources.warmUpSound = &ScreenRecorder::warmUpSound;
  return sources;
}

RecordingCoordinator::RecordingCoordinator(SettingsStore& settings, CaptureStore& store, HotkeyCenter& hotkeys,
                                           Sources sources)
    : settings_(settings),
      store_(store),
      hotkeys_(hotkeys),
      sources_(std::move(sources)),
      alive_(std::make_shared<bool>(true)) {}

std::unique_ptr<RecordingCoordinator> RecordingCoordinator::live(SettingsStore& settings, CaptureStore& store,
                                                                 HotkeyCenter& hotkeys) {
  return std::make_unique<RecordingCoordinator>(settings, store, hotkeys, Sources::live(hotkeys, settings));
}

// The flag goes down first, so a callback that still finds it alive sees false and leaves this
// alone. The record and drawing shortcuts belong to a session and are given back with it; the
// cancel key has its own flag because registering it can be refused.
RecordingCoordinator::~RecordingCoordinator() {
  *alive_ = false;
  if (session_) {
    hotkeys_.unregister(Identifier::recordToggle);
    hotkeys_.unregister(Identifier::screenDraw);
  }
  if (holdsEscape_) hotkeys_.unregister(Identifier::recordCancel);
}

// Wraps a step as a callback that may outlast the coordinator. The flag is held weakly, so a
// destroyed flag and one set to false both make the call do nothing. Checking and calling are two
// separate moments, so these callbacks must run on the thread that destroys the coordinator.
std::function<void()> RecordingCoordinator::guarded(void (RecordingCoordinator::*step)()) {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, step] {
    if (const auto living = alive.lock(); living && *living) (this->*step)();
  };
}

// Pixels of video for each point of the area. On a display of scale 2, a side of 800 points stands
// for 800 pixels while scaling down is on and 1600 while it is off. Without a session it is 1, so
// callers can multiply by it without a check.
double RecordingCoordinator::effectiveScale() const {
  if (!session_ || settings_.downsamplesHiDpiVideo()) return 1;
  return session_->display.scale;
}

// In points from the display's own top left corner, like displayBounds(). Whoever needs a place on
// the whole desktop has to add the screen's origin, as placeToolbarByRegion() does.
QRectF RecordingCoordinator::area() const {
  return session_ ? session_->frame->view()->region() : QRectF();
}

QRectF RecordingCoordinator::displayBounds() const {
  return session_ ? QRectF(QPointF(0, 0), session_->display.frame.size()) : QRectF();
}

void RecordingCoordinator::recordCommand() {
  // With a session open, the command can stop a capture but not begin another one: in a phase that
  // is not capturing, it does nothing.
  if (session_) {
    if (session_->phase.isCapturing()) handleRecordingEvent(RecordingPhase::Event::stop);
    return;
  }
  if (isSelecting_) return;
  // Asked before isSelecting_ is set, so a refusal leaves no state to take back.
  if (sources_.ensureScreenRecordingPermission && !sources_.ensureScreenRecordingPermission()) return;
  isSelecting_ = true;
  updateActive();
  // The same list goes into the answer, so the chosen target is matched against the displays as
  // they were when the selection opened, not as they are when it closes.
  const std::vector<Display> displays = sources_.displays ? sources_.displays() : std::vector<Display>{};
  std::weak_ptr<bool> alive = alive_;
  sources_.beginSelection([this, alive, displays](std::optional<CaptureTarget> target) {
    if (const auto living = alive.lock(); living && *living) areaChosen(std::move(target), displays);
  });
}

// Three cases end here without a session: no target, a target that fits none of the displays, and
// a display with no QScreen. They are also the cases where updateActive() must be called at once,
// as no session follows to take over from the selection.
void RecordingCoordinator::areaChosen(std::optional<CaptureTarget> target, const std::vector<Display>& displays) {
  isSelecting_ = false;
  const auto placement = target ? target->onDisplay(displays) : std::nullopt;
  QScreen* screen = placement && sources_.screenOf ? sources_.screenOf(placement->display) : nullptr;
  if (screen == nullptr) {
    updateActive();
    return;
  }
  // Choosing hands straight over to the session: the owner never hears of a moment between
  // the two in which nothing runs (it would bring its windows back and ask its questions over
  // the frame).
  beginRecordingSession(placement->display, screen, placement->rect);
}

void RecordingCoordinator::beginRecordingSession(const Display& display, QScreen* screen, const QRectF& rect) {
  const QRectF bounds(QPointF(0, 0), display.frame.size());
  // Sides below the minimum grow to the right and downward from the same corner. Near an edge that
  // can push the area off the display, which is why it then goes through moved() with the
  // display's bounds although the distance is zero.
  const QRectF raised(rect.topLeft(), QSizeF(std::max(rect.width(), RecordingFrame::minimumSide),
                                             std::max(rect.height(), RecordingFrame::minimumSide)));
  const QRectF area = RecordingFrame::moved(raised, 0, 0, bounds);

  // The picture is asked for either way, so that it is let go when it is not needed.
  std::optional<QImage> still = sources_.pictureAtStart ? sources_.pictureAtStart(display) : std::nullopt;
  const bool translucent = sources_.compositingManagerRuns ? sources_.compositingManagerRuns() : true;
  auto session = std::make_unique<Session>();
  session->display = display;
  session->screen = screen;
  session->frame = std::make_unique<RecordingFrameOverlay>(screen, area, translucent, still);

  std::weak_ptr<bool> alive = alive_;
  // Makes the callback for one event. Each button gets its own copy of the guard, and what the
  // event does is settled in handleRecordingEvent() by the phase at the time of the click.
  const auto event = [this, alive](RecordingPhase::Event happened) {
    return [this, alive, happened] {
      if (const auto living = alive.lock(); living && *living) handleRecordingEvent(happened);
    };
  };
  RecordingToolbar::Actions actions;
  actions.record = event(RecordingPhase::Event::record);
  actions.togglePause = event(RecordingPhase::Event::togglePause);
  actions.stop = event(RecordingPhase::Event::stop);
  actions.restart = event(RecordingPhase::Event::restart);
  actions.cancel = event(RecordingPhase::Event::cancel);
  actions.sizeEntered = [this, alive](PixelSize size) {
    if (const auto living = alive.lock(); living && *living) presetFitCheck(size);
  };
  actions.toggleDraw = [this, alive] {
    if (const auto living = alive.lock(); living && *living) toggleScreenDraw();
  };
  session->toolbar = std::make_unique<RecordingToolbar>(settings_, std::move(actions));
  // Nothing keeps two windows of X together: the palette follows the toolbar by hand.
  session->toolbar->panel()->onMoved = [this, alive] {
    // The panel also moves when it is placed, which happens before a take has a drawing sheet, so
    // a missing session or sheet is an ordinary case here.
    if (const auto living = alive.lock(); !living || !*living || !session_ || !session_->draw) return;
    session_->draw->followAnchor(session_->toolbar->panel(), session_->screen);
  };
  session->frame->view()->onChange = [this, alive](const QRectF&) {
    if (const auto living = alive.lock(); living && *living) sessionRegionChanged();
  };

  // Has to be set before the calls below: updateActive() reports the change, and enterReady(),
  // area() and the steps behind the shortcuts find nothing to work on without it.
  session_ = std::move(session);
  updateActive();

  const KeyCombo toggle = settings_.shortcut(ShortcutAction::recordToggle);
  // A refused shortcut is logged and the session goes on, since the toolbar's buttons send the
  // same events.
  if (!hotkeys_.registerHotkey(toggle.keyCode, toggle.modifiers, Identifier::recordToggle,
                               guarded(&RecordingCoordinator::toggleFromHotkey))) {
    log("recording: the record shortcut is held elsewhere");
  }
  // The frame comes to the front first, because enterReady() then shows and raises the toolbar,
  // which has to end up above it.
  session_->frame->bringToFront();
  enterReady();
  logDetail("recording: the area is chosen, ready to record");
}

// Reached for a new session and again after a restart. It therefore sets everything a take may
// have changed: the frame takes the mouse again, the area can be adjusted and a countdown number
// left on the frame is cleared.
void RecordingCoordinator::enterReady() {
  if (!session_) return;
  session_->phase = RecordingPhase::ready;
  RecordingFrameOverlay& frame = *session_->frame;
  RecordingFrameView& view = *frame.view();
  frame.setTakesMouse(true);
  view.setAdjustable(true);
  view.setCountdown(std::nullopt);
  view.layoutFrameLayers();
  view.rebuildCursor();
  frame.refreshShape();
  updateEscapeHotkey();

  const double scale = effectiveScale();
  std::vector<VideoSize> fitting;
  for (const VideoSize& size : VideoSize::presets()) {
    // A preset goes into the menu only if it can be placed on this display at the present scale,
    // starting from the present area; presetFitCheck() puts the same question when a size is
    // entered.
    if (RecordingFrame::placed(PixelSize{size.width, size.height}, scale, view.region(), displayBounds())) {
      fitting.push_back(size);
    }
  }
  if (RecordingToolbar* toolbar = session_->toolbar.get()) {
    const PixelSize pixels = RecordingFrame::pixelSize(view.region(), scale);
    toolbar->standardSizesMenu(pixels.width, pixels.height, std::move(fitting));
  }
  placeToolbarByRegion();
  // Shown after the frame, and so above it.
  if (RecordingToolbar* toolbar = session_->toolbar.get()) {
    toolbar->panel()->show();
    toolbar->panel()->raise();
    // Showing the toolbar must not leave one of its size fields focused, or the panel could keep
    // the keyboard from the program in front.
    toolbar->panel()->clearFieldFocus();
  }
}

// Tries to give the area a size entered in the toolbar, and only in the ready phase, as the area
// is fixed once a take begins. A size that cannot be placed leaves the area as it was, beeps and
// says why. Either way showRegionSize() runs at the end and writes the area's real size back over
// what was entered.
void RecordingCoordinator::presetFitCheck(PixelSize size) {
  if (!session_ || session_->phase != RecordingPhase::ready) return;
  RecordingFrameView& view = *session_->frame->view();
  const auto placed = RecordingFrame::placed(size, effectiveScale(), view.region(), displayBounds());
  if (placed) {
    view.setRegion(*placed);
    view.layoutFrameLayers();
    view.rebuildCursor();
  } else {
    systemBeep();
    const Display& display = session_->display;
    // A HiDPI screen scaled down to one pixel per point may have room at its own scale.
    const bool hint = settings_.downsamplesHiDpiVideo() && display.scale > 1 &&
                      RecordingFrame::placed(size, display.scale, view.region(), displayBounds()).has_value();
    const InterfaceLanguage language = currentInterfaceLanguage();
    // An area is at least 2 points each way: the smallest even number of pixels that covers it.
    const auto smallest = static_cast<std::int64_t>(std::ceil(2 * effectiveScale() - 1e-9) + 1) / 2 * 2;
    // At scale 1 smallest is 2. At 1.25, two points are 2.5 pixels, rounded up to 3 and then to
    // the even 4; at 2 it is 4. Taking off 1e-9 first keeps a product a hair above a whole number
    // from being rounded up a step. This case is told apart from a lack of room, because a larger
    // display would not help.
    if (size.width < smallest || size.height < smallest) {
      const QString width = QString::number(size.width), height = QString::number(size.height);
      const QString least = QString::number(smallest);
      if (sources_.showNotice) {
        sources_.showNotice(
            phrase(width + QStringLiteral(" × ") + height + QStringLiteral(" 太小了：影片每邊至少要 ") + least +
                       QStringLiteral(" 像素"),
                   width + QStringLiteral(" × ") + height + QStringLiteral(" is too small: a video is at least ") +
                       least + QStringLiteral(" pixels on each side"),
                   language),
            NoticeKind::warning, MessagePlace::bottom(), 3);
      }
      showRegionSize();
      return;
    }
    QString text = phrase(QStringLiteral("這個螢幕放不下 ") + sizeText(size),
                          QStringLiteral("This screen has no room for ") + sizeText(size), language);
    // The hint is added only when the same size was found to fit at the display's own scale, so it
    // does not send the user to a setting that would change nothing.
    if (hint) {
      text += phrase(u"（在設定中關掉 HiDPI 縮放就放得下）", u" (it fits with HiDPI scaling switched off in Settings)",
                     language);
    }
    if (sources_.showNotice) sources_.showNotice(text, NoticeKind::warning, MessagePlace::bottom(), 3);
  }
  showRegionSize();
}

// Brings the toolbar in line with the area, both its figures and its place. A change of the region
// in the view arrives here through sessionRegionChanged(), and an entered size through
// presetFitCheck().
void RecordingCoordinator::showRegionSize() {
  if (!session_) return;
  if (RecordingToolbar* toolbar = session_->toolbar.get()) {
    const PixelSize pixels = RecordingFrame::pixelSize(area(), effectiveScale());
    toolbar->showSize(pixels.width, pixels.height);
  }
  placeToolbarByRegion();
}

void RecordingCoordinator::sessionRegionChanged() {
  showRegionSize();
}

// With a screen whose corner is at (1920, 0) and an area at (100, 50), the rectangle handed on
// starts at (2020, 50) before toPlacement() converts it. Without the screen's origin, the toolbar
// of a second display would be placed on the first.
void RecordingCoordinator::placeToolbarByRegion() {
  if (!session_ || !session_->toolbar || !session_->screen) return;
  // The area in the desktop's space, then turned upward as the toolbar's rules are written.
  const QRectF desktop(QRectF(session_->screen->geometry()).topLeft() + area().topLeft(), area().size());
  session_->toolbar->placeToolbar(session_->screen, currentPlacementScreens().toPlacement(desktop));
}

// The one gate for changes asked for by buttons, shortcuts and the countdown. When next() gives
// nothing, the event does not apply in this phase and nothing changes, so callers need not check
// first.
void RecordingCoordinator::handleRecordingEvent(RecordingPhase::Event event) {
  if (!session_) return;
  const auto next = RecordingPhase::next(session_->phase, event, settings_.showsVideoCountdown());
  if (!next) return;
  const RecordingPhase previous = session_->phase;
  // Stored before the work below, because startRecorder() and runCountdown() look at the phase and
  // would turn back if they still saw the old one.
  session_->phase = *next;
  RecordingFrameOverlay& frame = *session_->frame;
  // Settles the area for the length of a take: the frame lets the mouse through and can no longer
  // be adjusted. refreshShape() comes after the layers are laid out, as it does in the other
  // places that call it.
  const auto fixFrame = [&frame] {
    frame.setTakesMouse(false);
    RecordingFrameView& view = *frame.view();
    view.setAdjustable(false);
    view.layoutFrameLayers();
    view.rebuildCursor();
    frame.refreshShape();
  };
  switch (next->value()) {
    case RecordingPhase::countdown:
      fixFrame();
      if (session_->toolbar) session_->toolbar->showStarting();
      placeToolbarByRegion();
      microphoneQuestionThen(&RecordingCoordinator::startCountdown);
      break;
    case RecordingPhase::recording:
      // Coming back from a pause continues the same take, so the break keeps the code below from
      // making a second recorder.
      if (previous == RecordingPhase::paused) {
        setRecordingPaused(false);
        break;
      }
      fixFrame();
      if (session_->toolbar) session_->toolbar->showRecordingBar();
      placeToolbarByRegion();
      // After a countdown the microphone question was already dealt with on entering that phase.
      // Without a countdown, recording follows straight from ready and the question has to come
      // now.
      if (previous == RecordingPhase::countdown) {
        startRecorder();
      } else {
        microphoneQuestionThen(&RecordingCoordinator::startRecorder);
      }
      break;
    case RecordingPhase::paused:
      setRecordingPaused(true);
      break;
    case RecordingPhase::finished:
      stopAndSave();
      break;
    // Cancelling and restarting discard the take in the same way and differ only in the step that
    // follows: the end of the session, or the ready phase with the same frame.
    case RecordingPhase::cancelled:
      throwTakeAway(&RecordingCoordinator::endRecordingSession);
      break;
    case RecordingPhase::ready:
      throwTakeAway(&RecordingCoordinator::enterReady);
      break;
  }
  // The work above may already have ended the session, so from here on nothing may use the frame;
  // updateEscapeHotkey() checks session_ for itself.
  updateEscapeHotkey();
  updateCapturing();
}

// Runs the step at once when there is nothing to ask, and otherwise after the answer. By then the
// user may have cancelled or stopped, so a step passed here must check the session and phase
// again, as startRecorder() and runCountdown() do. The answer itself is not passed on; the steps
// read the permission anew.
void RecordingCoordinator::microphoneQuestionThen(void (RecordingCoordinator::*step)()) {
  const bool ask = settings_.recordsMicrophone() && sources_.microphonePermission && sources_.askMicrophone &&
                   sources_.microphonePermission() == Permission::State::notAsked;
  if (!ask) {
    (this->*step)();
    return;
  }
  sources_.askMicrophone(guarded(step));
}

// The result of warming up is kept in the session until a recorder has started or the take is
// thrown away. A microphone without permission is left out; where no permission source is given,
// the setting alone decides.
void RecordingCoordinator::startCountdown() {
  if (session_ && sources_.warmUpSound) {
    const bool microphone =
        settings_.recordsMicrophone() &&
        (!sources_.microphonePermission || sources_.microphonePermission() == Permission::State::allowed);
    session_->warmSound = sources_.warmUpSound(settings_.recordsSystemAudio(), microphone);
  }
  runCountdown(3);
}

// Starting from 3, it shows 3, 2 and 1 for a second each, then arrives at 0 and sends
// countdownFinished: three seconds in all. The number is taken off the frame before that event,
// because the event starts the recorder. The phase check ends the chain when the countdown was
// left in the meantime.
void RecordingCoordinator::runCountdown(int number) {
  if (!session_ || session_->phase != RecordingPhase::countdown) return;
  RecordingFrameView& view = *session_->frame->view();
  if (number < 1) {
    view.setCountdown(std::nullopt);
    view.layoutFrameLayers();
    session_->frame->refreshShape();
    handleRecordingEvent(RecordingPhase::Event::countdownFinished);
    return;
  }
  view.setCountdown(number);
  view.layoutFrameLayers();
  session_->frame->refreshShape();
  std::weak_ptr<bool> alive = alive_;
  session_->countdownTimer = sources_.startTimer(1.0, false, [this, alive, number] {
    if (const auto living = alive.lock(); living && *living) runCountdown(number - 1);
  });
}

void RecordingCoordinator::setRecordingPaused(bool paused) {
  if (!session_) return;
  // Read once, so a pause or its end is entered in the clock at a single moment. There may be no
  // recorder yet while the microphone question is open, hence the check further down.
  const double now = sources_.now();
  if (paused) {
    session_->clock.pause(now);
  } else {
    session_->clock.resume(now);
  }
  if (session_->recorder) session_->recorder->setPaused(paused);
  // Shows the new state at once instead of waiting up to a quarter of a second for the next tick.
  updateRecordingClock();
}

// Makes the recorder for the take. The phase is checked because this may run long after the event
// that asked for it. The drawing sheet is prepared first, since its window's number goes into the
// options below.
void RecordingCoordinator::startRecorder() {
  if (!session_ || !session_->phase.isCapturing()) return;
  prepareScreenDraw();

  const InterfaceLanguage language = currentInterfaceLanguage();
  bool microphone = settings_.recordsMicrophone();
  // The setting says what is wanted and the permission what is possible. Without the permission
  // the take still goes ahead, with a notice, rather than failing.
  if (microphone && sources_.microphonePermission && sources_.microphonePermission() != Permission::State::allowed) {
    microphone = false;
    if (sources_.showNotice) {
      sources_.showNotice(phrase(u"沒有麥克風權限，錄製時不含麥克風",
                                 u"No microphone permission; recording without the microphone", language),
                          NoticeKind::warning, MessagePlace::bottom(), 3);
    }
  }
  RecordingOptions options;
  options.displayID = session_->display.id;
  options.region = area();
  // Worked out from the region just stored and the same scale the toolbar uses, so the video has
  // the size the user was shown.
  options.outputSize = RecordingFrame::pixelSize(options.region, effectiveScale());
  options.frameRate = settings_.videoFrameRate();
  options.showsCursor = settings_.showsCursorInVideo();
  options.systemAudio = settings_.recordsSystemAudio();
  options.microphone = microphone;
  if (session_->draw) options.includedWindows.push_back(static_cast<std::int64_t>(session_->draw->sheet()->winId()));
  options.ownWindowsOnly = false;
  logRecordingStart(options);

  const auto date = sources_.date ? sources_.date() : std::chrono::system_clock::now();
  const QTimeZone zone = sources_.timeZone ? sources_.timeZone() : QTimeZone::systemTimeZone();
  auto named = store_.newCaptureURL(CaptureNaming::timestampName(date, zone), "mp4", true);
  if (auto* failure = std::get_if<CaptureStore::Failure>(&named)) {
    const std::string description = failure->description(language, store_.folder);
    logError("recording: no file can be made: " + failure->description());
    // No recorder has been put in the session yet, so ending it has nothing to cancel.
    endRecordingSession();
    failureNotice(description);
    return;
  }
  const std::filesystem::path url = std::get<std::filesystem::path>(named);
  std::shared_ptr<Recorder> recorder = sources_.makeRecorder(options, url);
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<Recorder> weakRecorder = recorder;
  // The recorder stores this callback, so a strong reference to itself in the capture would keep
  // it alive for good. The weak one also tells recorderFailed() which recorder is speaking.
  recorder->onFailure = [this, alive, weakRecorder](const RecorderFailure& failure) {
    logError("recording: the take stopped by itself: " + failure.description(InterfaceLanguage::english));
    const auto living = alive.lock();
    const auto stopped = weakRecorder.lock();
    if (living && *living && stopped) recorderFailed(stopped);
  };
  recorder->onSoundLost = [this, alive, weakRecorder](MovieTrack track) {
    const auto living = alive.lock();
    const auto recording = weakRecorder.lock();
    if (living && *living && recording && session_ && session_->recorder == recording) soundLost(track);
  };
  // Emptied before the start, so that remarks about an earlier take's sound do not turn up in this
  // one's notice.
  lostSound_.clear();
  // Set before start(), because this pointer is what later answers are compared with to tell
  // whether their take is still the current one.
  session_->recorder = recorder;
  recorder->start([this, alive, weakRecorder](std::optional<RecorderFailure> failure) {
    const auto living = alive.lock();
    const auto started = weakRecorder.lock();
    if (!started) return;
    if (!living || !*living) {
      // The coordinator is gone; the take goes with nobody to save it.
      letGo(started);
      return;
    }
    if (failure) {
      recorderFailedToStart(*failure, started);
    } else {
      recorderStarted(started);
    }
  });
}

// If the take was cancelled or restarted while its recorder was starting, the pointers no longer
// match. The late recorder is then let go and the present session is left untouched.
void RecordingCoordinator::recorderStarted(const std::shared_ptr<Recorder>& recorder) {
  if (!session_ || session_->recorder != recorder) {
    letGo(recorder);
    return;
  }
  session_->warmSound.reset();
  // The clock begins here and not at the press of the button, so the time the recorder needed to
  // start is not counted.
  session_->clock = PauseTimeline{};
  session_->startedAt = sources_.now();
  log("recording: started");
  // A pause pressed while the recorder was starting went into the clock that has just been
  // replaced. It is applied again, so that the new clock and the recorder both stand still.
  if (session_->phase == RecordingPhase::paused) setRecordingPaused(true);
  session_->clockTimer = sources_.startTimer(0.25, true, guarded(&RecordingCoordinator::updateRecordingClock));
  if (const auto warning = recorder->missingSoundWarning(); warning && sources_.showNotice) {
    sources_.showNotice(QString::fromStdString(*warning), NoticeKind::warning, MessagePlace::bottom(), 4);
  }
}

void RecordingCoordinator::recorderFailedToStart(const RecorderFailure& failure,
                                                 const std::shared_ptr<Recorder>& recorder) {
  // Done before the check, because a recorder whose start failed has to be cancelled even when its
  // session is already gone.
  letGo(recorder);
  if (!session_ || session_->recorder != recorder) return;
  // Cleared so that endRecordingSession() does not let the same recorder go a second time.
  session_->recorder.reset();
  logError("recording: the recorder did not start: " + failure.description(InterfaceLanguage::english));
  endRecordingSession();
  failureNotice(failure.description());
}

void RecordingCoordinator::updateRecordingClock() {
  // startedAt is 0 until the recorder has started, so no time is shown while it is still starting.
  if (!session_ || !session_->phase.isCapturing() || session_->startedAt <= 0 || !session_->toolbar) return;
  const double elapsed = session_->clock.elapsed(sources_.now(), session_->startedAt);
  session_->toolbar->showRecordingTime(session_->phase == RecordingPhase::paused, elapsed);
}

// Ends the take and waits for the file. The recorder leaves the session at once, but session_
// stays set until the answer arrives, which keeps recordCommand() from opening a new selection
// while the movie is being finished.
void RecordingCoordinator::stopAndSave() {
  stopTimers();
  if (!session_) return;
  if (!session_->recorder) {
    // Stopped before a recorder was made (the microphone question still open, say): nothing
    // was recorded and nothing is said.
    endRecordingSession();
    return;
  }
  std::shared_ptr<Recorder> recorder = std::exchange(session_->recorder, nullptr);
  // The windows go right away instead of waiting for the file, which may take a while to finish.
  session_->frame->takeOffScreen();
  if (session_->toolbar) {
    HoverTip::shared().hide();
    session_->toolbar->panel()->hide();
  }
  closeScreenDraw();
  std::weak_ptr<bool> alive = alive_;
  Recorder* stopped = keepUntilAnswered(std::move(recorder));
  stopped->stop([this, alive, stopped](Recorder::StopResult result) {
    // Comes before the check of the flag, so the recorder is dropped even when the coordinator is
    // gone and nobody handles the result.
    release(stopped);
    if (const auto living = alive.lock(); !living || !*living) return;
    if (auto* saved = std::get_if<Recorder::Saved>(&result)) {
      recordingSaved(*saved);
    } else {
      savingFailed(std::get<RecorderFailure>(result));
    }
  });
}

namespace {

// What the "Recorded" notice adds about the take: the sounds that stopped, the frames left out.
std::vector<QString> takeRemarks(const std::vector<MovieTrack>& lostSound, std::size_t framesLost,
                                 InterfaceLanguage language) {
  // Gives at most two sentences: one about sound, which joins both tracks when both stopped, and
  // one about frames. An empty list tells recordingSaved() that the take went without trouble.
  std::vector<QString> remarks;
  const bool computer = std::find(lostSound.begin(), lostSound.end(), MovieTrack::systemAudio) != lostSound.end();
  const bool microphone = std::find(lostSound.begin(), lostSound.end(), MovieTrack::microphone) != lostSound.end();
  if (computer && microphone) {
    remarks.push_back(phrase(u"電腦的聲音和麥克風在錄製途中中斷了。",
                             u"The computer's sound and the microphone stopped during the take.", language));
  } else if (computer) {
    remarks.push_back(
        phrase(u"電腦的聲音在錄製途中中斷了。", u"The computer's sound stopped during the take.", language));
  } else if (microphone) {
    remarks.push_back(phrase(u"麥克風在錄製途中中斷了。", u"The microphone stopped during the take.", language));
  }
  if (framesLost > 0) {
    const QString count = QString::number(framesLost);
    remarks.push_back(phrase(QStringLiteral("電腦太忙，有 ") + count + QStringLiteral(" 個畫格沒錄到。"),
                             count + QStringLiteral(" frames were left out: the computer was too busy to keep up."),
                             language));
  }
  return remarks;
}

}  // namespace

// Tells the user about each track once in a take. The track is noted before the check for a notice
// source, so it still counts among the remarks made after saving.
void RecordingCoordinator::soundLost(MovieTrack track) {
  if (std::find(lostSound_.begin(), lostSound_.end(), track) != lostSound_.end()) return;
  lostSound_.push_back(track);
  if (!sources_.showNotice || !session_) return;
  const InterfaceLanguage language = currentInterfaceLanguage();
  const QString text = track == MovieTrack::microphone
                           ? phrase(u"麥克風沒有聲音了，錄製會繼續，但不含麥克風。",
                                    u"The microphone stopped giving sound. Recording goes on without it.", language)
                           : phrase(u"電腦的聲音中斷了，錄製會繼續，但不含電腦的聲音。",
                                    u"The computer's sound stopped coming. Recording goes on without it.", language);
  // Beside the toolbar, where the user looks while recording.
  const MessagePlace place =
      session_->toolbar && session_->toolbar->panel()->isVisible()
          ? MessagePlace::by(currentPlacementScreens().toPlacement(QRectF(session_->toolbar->panel()->frameGeometry())))
          : MessagePlace::bottom();
  sources_.showNotice(text, NoticeKind::warning, place, 6);
}

void RecordingCoordinator::recordingSaved(const Recorder::Saved& saved) {
  // Both are taken before endRecordingSession(), which may run the callback waiting in whenIdle_;
  // what that code changes then has no effect on this take's report.
  const auto announce = onVideoSaved;
  const auto lostSound = std::exchange(lostSound_, {});
  endRecordingSession();
  const std::string name = saved.path.filename().string();
  log("recording: saved " + name);
  const InterfaceLanguage language = currentInterfaceLanguage();
  const auto remarks = takeRemarks(lostSound, saved.framesLost, language);
  if (sources_.showNotice) {
    // One notice is shown for each saved take. A movie cut short comes first and leaves the
    // remarks out; then comes plain success; a take with remarks is shown as a warning and for
    // longer.
    if (saved.cutShort) {
      sources_.showNotice(QString::fromStdString(saved.cutShort->warning()), NoticeKind::warning,
                          MessagePlace::bottom(), 6);
    } else if (remarks.empty()) {
      sources_.showNotice(phrase(QStringLiteral("已錄好 ") + QString::fromStdString(name),
                                 QStringLiteral("Recorded ") + QString::fromStdString(name), language),
                          NoticeKind::success, MessagePlace::bottom(), 2.2);
    } else {
      // Sentences follow one another with a space, but in Chinese and Japanese.
      const bool spaced = language != InterfaceLanguage::traditionalChinese &&
                          language != InterfaceLanguage::simplifiedChinese && language != InterfaceLanguage::japanese;
      QString text = phrase(QStringLiteral("已錄好 ") + QString::fromStdString(name) + QStringLiteral("。"),
                            QStringLiteral("Recorded ") + QString::fromStdString(name) + QStringLiteral("."), language);
      // In English, a take that lost the microphone and 12 frames reads: the name and a full stop,
      // "The microphone stopped during the take.", then "12 frames were left out: the computer was
      // too busy to keep up."
      for (const auto& remark : remarks) text += (spaced ? QStringLiteral(" ") : QString()) + remark;
      sources_.showNotice(text, NoticeKind::warning, MessagePlace::bottom(), 6);
    }
  }
  if (announce) announce(saved.path);
}

void RecordingCoordinator::savingFailed(const RecorderFailure& failure) {
  logError("recording: the file could not be finished: " + failure.description(InterfaceLanguage::english));
  endRecordingSession();
  failureNotice(failure.description());
}

// A failure counts only while its own recorder is capturing; one that arrives after a stop or from
// an earlier take is ignored. The phase is set here directly, not through handleRecordingEvent(),
// so updateCapturing() has to be called by hand.
void RecordingCoordinator::recorderFailed(const std::shared_ptr<Recorder>& recorder) {
  if (!session_ || session_->recorder != recorder || !session_->phase.isCapturing()) return;
  // Handled as a stop: what was recorded before the failure is kept.
  session_->phase = RecordingPhase::finished;
  stopAndSave();
  updateCapturing();
}

// Letting go of the pointers is enough to stop the timers, because the session holds them and the
// live ones end with their last reference.
void RecordingCoordinator::stopTimers() {
  if (!session_) return;
  session_->countdownTimer.reset();
  session_->clockTimer.reset();
}

// Discards the take and goes on with the given step. With a recorder, the step waits for the
// answer to cancel(), when the unfinished file has been dealt with; without one it runs at once.
// startedAt goes back to 0 so that updateRecordingClock() shows nothing from the discarded take.
void RecordingCoordinator::throwTakeAway(void (RecordingCoordinator::*then)()) {
  stopTimers();
  closeScreenDraw();
  if (!session_) return;
  session_->warmSound.reset();
  session_->startedAt = 0;
  std::shared_ptr<Recorder> recorder = std::exchange(session_->recorder, nullptr);
  if (!recorder) {
    (this->*then)();
    return;
  }
  letGo(std::move(recorder), guarded(then));
}

namespace {

// Recorders that were let go of and have not answered yet. Their answers hold no reference to
// them (copies of an answer may die on the recorder's own worker), so they are kept here.
std::vector<std::shared_ptr<Recorder>>& retiring() {
  // Shared by all coordinators and not owned by one, so a recorder can still finish after its
  // coordinator is destroyed. There is no lock, so it may be used on the main thread only.
  static std::vector<std::shared_ptr<Recorder>> recorders;
  return recorders;
}

}  // namespace

// The plain pointer returned stays valid until release() is called with it. Every use has to be
// paired with a release() in the recorder's answer, or the recorder stays in the list for the rest
// of the run.
Recorder* RecordingCoordinator::keepUntilAnswered(std::shared_ptr<Recorder> recorder) {
  Recorder* kept = recorder.get();
  retiring().push_back(std::move(recorder));
  return kept;
}

void RecordingCoordinator::release(Recorder* recorder) {
  // Dropped once the answer being handled has returned, not inside it.
  QTimer::singleShot(0, qApp, [recorder] {
    std::erase_if(retiring(), [recorder](const std::shared_ptr<Recorder>& each) { return each.get() == recorder; });
  });
}

// Cancels a recorder nobody wants any longer. With a null recorder it returns without running the
// next step, so a caller that depends on that step has to handle the case itself, as
// throwTakeAway() does.
void RecordingCoordinator::letGo(std::shared_ptr<Recorder> recorder, std::function<void()> then) {
  if (!recorder) return;
  // Removed first, so that a failure during cancelling is not reported as the end of a take.
  recorder->onFailure = nullptr;
  Recorder* cancelled = keepUntilAnswered(std::move(recorder));
  cancelled->cancel([cancelled, then = std::move(then)] {
    release(cancelled);
    if (then) then();
  });
}

void RecordingCoordinator::failureNotice(const std::string& description) {
  if (!sources_.showNotice) return;
  const QString reason = QString::fromStdString(description);
  sources_.showNotice(phrase(QStringLiteral("錄製失敗：") + reason, QStringLiteral("Recording failed: ") + reason,
                             currentInterfaceLanguage()),
                      NoticeKind::failure, MessagePlace::bottom(), 4);
}

void RecordingCoordinator::toggleFromHotkey() {
  if (!session_) return;
  // The same shortcut starts a take from ready and pauses or resumes it later. In a phase where
  // togglePause has no meaning, next() gives nothing and the press has no effect.
  handleRecordingEvent(session_->phase == RecordingPhase::ready ? RecordingPhase::Event::record
                                                                : RecordingPhase::Event::togglePause);
}

// The cancel key is taken from the whole system, so it is held only while a take is being prepared
// and given back to other programs for the recording itself. holdsEscape_ records a registration
// that succeeded, so that only such a one is undone.
void RecordingCoordinator::updateEscapeHotkey() {
  if (session_ && session_->phase.isPreparing()) {
    if (!holdsEscape_) {
      // A refusal is tried again at the next change of phase.
      holdsEscape_ = hotkeys_.registerHotkey(OverlayKeys::cancel, {}, Identifier::recordCancel,
                                             [this, alive = std::weak_ptr<bool>(alive_)] {
                                               if (const auto living = alive.lock(); living && *living)
                                                 handleRecordingEvent(RecordingPhase::Event::cancel);
                                             });
    }
    return;
  }
  if (holdsEscape_) {
    hotkeys_.unregister(Identifier::recordCancel);
    holdsEscape_ = false;
  }
}

void RecordingCoordinator::updateActive() {
  const bool active = isActive();
  if (active == wasActive_) return;
  // Noted before the owner is told, so a callback that leads back here finds the state unchanged
  // and is not called twice for one change. updateCapturing() keeps the same order.
  wasActive_ = active;
  if (onActiveChanged) onActiveChanged(active);
}

void RecordingCoordinator::updateCapturing() {
  const bool capturing = isCapturing();
  if (capturing == announcedCapturing_) return;
  announcedCapturing_ = capturing;
  if (onCapturingChanged) onCapturingChanged(capturing);
}

void RecordingCoordinator::prepareScreenDraw() {
  if (!session_) return;
  // A restarted or repeated take begins with an empty sheet of its own, fitted to the area as it
  // is now.
  if (session_->draw) session_->draw->close();
  const QRectF global(QRectF(session_->screen ? session_->screen->geometry() : QRect()).topLeft() + area().topLeft(),
                      area().size());
  const bool translucent = sources_.compositingManagerRuns ? sources_.compositingManagerRuns() : true;
  std::unique_ptr<ScreenDraw> draw = sources_.makeScreenDraw
                                         ? sources_.makeScreenDraw(settings_, global, translucent)
                                         : std::make_unique<ScreenDraw>(settings_, global, translucent);
  draw->onDone = guarded(&RecordingCoordinator::screenDrawDone);
  draw->sheet()->show();
  draw->sheet()->raise();
  // The toolbar stays above the sheet.
  if (session_->toolbar) session_->toolbar->panel()->raise();
  session_->draw = std::move(draw);
  const KeyCombo combo = settings_.shortcut(ShortcutAction::screenDraw);
  // Refusal is only logged: drawing can still be switched on from the toolbar.
  if (!hotkeys_.registerHotkey(combo.keyCode, combo.modifiers, Identifier::screenDraw,
                               guarded(&RecordingCoordinator::toggleScreenDraw))) {
    log("recording: the drawing shortcut is held elsewhere");
  }
}

void RecordingCoordinator::toggleScreenDraw() {
  if (!session_ || !session_->phase.isCapturing() || !session_->draw || !session_->toolbar) return;
  const bool drawing = !session_->draw->isDrawing();
  // The toolbar changes and is placed again before drawing is switched, because its panel is the
  // anchor handed to the drawing tools and should already be where it will stay.
  session_->toolbar->setDrawing(drawing);
  placeToolbarByRegion();
  session_->draw->setDrawingActive(drawing, session_->toolbar->panel(), session_->screen);
  log(std::string("screen draw: ") + (drawing ? "on" : "off"));
}

void RecordingCoordinator::screenDrawDone() {
  // Done means off. The check is needed because toggleScreenDraw() would otherwise switch drawing
  // on when it is already off.
  if (session_ && session_->draw && session_->draw->isDrawing()) toggleScreenDraw();
}

void RecordingCoordinator::closeScreenDraw() {
  // Given back without asking whether a sheet exists, as this is also called for takes that never
  // came as far as making one.
  hotkeys_.unregister(Identifier::screenDraw);
  if (session_ && session_->draw) {
    session_->draw->close();
    // Let go once the event being handled (often a press on the palette) has returned.
    QTimer::singleShot(0, qApp, [gone = std::shared_ptr<ScreenDraw>(session_->draw.release())] {});
  }
  if (session_ && session_->toolbar) session_->toolbar->setDrawing(false);
}

// The common end of a session, whether saved, failed or cancelled. It may also be called with no
// session, in which case it still brings the shortcuts and the reported states up to date.
void RecordingCoordinator::endRecordingSession() {
  stopTimers();
  hotkeys_.unregister(Identifier::recordToggle);
  closeScreenDraw();
  if (session_) {
    session_->frame->takeOffScreen();
    if (session_->toolbar) {
      HoverTip::shared().hide();
      session_->toolbar->panel()->hide();
    }
    // A recorder still held is thrown away with the session.
    letGo(std::exchange(session_->recorder, nullptr));
    // The session often ends inside one of its own buttons' clicks: its windows go once the
    // event that ended it has been handled.
    std::shared_ptr<Session> ended(session_.release());
    // The empty function is there for what it holds: when Qt destroys it after it has run, the
    // last reference to the session goes too.
    QTimer::singleShot(0, qApp, [ended] {});
  }
  // session_ is already null here, so these report the state without a session and give the cancel
  // key back.
  updateActive();
  updateEscapeHotkey();
  updateCapturing();
  // Comes last, when nothing of the session is left to do. The member is emptied before the call,
  // so the callback runs once and may itself set a new one.
  if (auto done = std::exchange(whenIdle_, nullptr)) done();
}

// Brings whatever is running to an end and then calls done: a capture is stopped and saved, and a
// take still in preparation is cancelled. In the finished phase the file is already being written,
// so there is nothing to send and done waits for the recorder's answer.
void RecordingCoordinator::finishRecordingThen(std::function<void()> done) {
  if (isSelecting_ && sources_.endSelection) sources_.endSelection();
  if (!session_) {
    if (done) done();
    return;
  }
  // Stored before the event is sent, because a cancel with no recorder ends the session inside
  // that very call and would find no callback to run.
  whenIdle_ = std::move(done);
  if (session_->phase.isCapturing()) {
    handleRecordingEvent(RecordingPhase::Event::stop);
  } else if (session_->phase != RecordingPhase::finished) {
    handleRecordingEvent(RecordingPhase::Event::cancel);
  }
}

}  // namespace Vorell
