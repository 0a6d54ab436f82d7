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
#include "VorellApp/Recording/RecordingFrameOverlay.h"
#include "VorellApp/Recording/RecordingFrameView.h"
#include "VorellApp/Recording/RecordingToolbar.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Recording/RecordingFrame.h"
#include "VorellCore/Recording/VideoSize.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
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

RecordingCoordinator::Session::Session() = default;
RecordingCoordinator::Session::~Session() = default;
RecordingCoordinator::Session::Session(Session&&) noexcept = default;
RecordingCoordinator::Session& RecordingCoordinator::Session::operator=(Session&&) noexcept = default;

RecordingCoordinator::Sources RecordingCoordinator::Sources::live(HotkeyCenter& hotkeys, SettingsStore& settings) {
  Sources sources;
  sources.overlay = std::make_shared<SelectionOverlay>(hotkeys, settings);
  std::weak_ptr<SelectionOverlay> overlay = sources.overlay;
  // The selection pictures every display before its windows show; the one chosen is the still
  // under a frame that cannot be see-through, and the others are let go at once.
  auto pictures = std::make_shared<std::map<std::uint32_t, QImage>>();
  sources.overlay->onPicturesTaken = [pictures](const std::map<std::uint32_t, QImage>& taken) { *pictures = taken; };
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

RecordingCoordinator::~RecordingCoordinator() {
  *alive_ = false;
  if (session_) {
    hotkeys_.unregister(Identifier::recordToggle);
    hotkeys_.unregister(Identifier::screenDraw);
  }
  if (holdsEscape_) hotkeys_.unregister(Identifier::recordCancel);
}

std::function<void()> RecordingCoordinator::guarded(void (RecordingCoordinator::*step)()) {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, step] {
    if (const auto living = alive.lock(); living && *living) (this->*step)();
  };
}

double RecordingCoordinator::effectiveScale() const {
  if (!session_ || settings_.downsamplesRetinaVideo()) return 1;
  return session_->display.scale;
}

QRectF RecordingCoordinator::area() const {
  return session_ ? session_->frame->view()->region() : QRectF();
}

QRectF RecordingCoordinator::displayBounds() const {
  return session_ ? QRectF(QPointF(0, 0), session_->display.frame.size()) : QRectF();
}

void RecordingCoordinator::recordCommand() {
  if (session_) {
    if (session_->phase.isCapturing()) handleRecordingEvent(RecordingPhase::Event::stop);
    return;
  }
  if (isSelecting_) return;
  if (sources_.ensureScreenRecordingPermission && !sources_.ensureScreenRecordingPermission()) return;
  isSelecting_ = true;
  updateActive();
  const std::vector<Display> displays = sources_.displays ? sources_.displays() : std::vector<Display>{};
  std::weak_ptr<bool> alive = alive_;
  sources_.beginSelection([this, alive, displays](std::optional<CaptureTarget> target) {
    if (const auto living = alive.lock(); living && *living) areaChosen(std::move(target), displays);
  });
}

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
  actions.toggleDraw = [] {};
  session->toolbar = std::make_unique<RecordingToolbar>(settings_, std::move(actions));
  session->frame->view()->onChange = [this, alive](const QRectF&) {
    if (const auto living = alive.lock(); living && *living) sessionRegionChanged();
  };

  session_ = std::move(session);
  updateActive();

  const KeyCombo toggle = settings_.shortcut(ShortcutAction::recordToggle);
  if (!hotkeys_.registerHotkey(toggle.keyCode, toggle.modifiers, Identifier::recordToggle,
                               guarded(&RecordingCoordinator::toggleFromHotkey))) {
    log("recording: the record shortcut is held elsewhere");
  }
  session_->frame->orderFront();
  enterReady();
}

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
    toolbar->panel()->clearFieldFocus();
  }
}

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
    const bool hint = settings_.downsamplesRetinaVideo() && display.scale > 1 &&
                      RecordingFrame::placed(size, display.scale, view.region(), displayBounds()).has_value();
    const InterfaceLanguage language = currentInterfaceLanguage();
    QString text = phrase(QStringLiteral("這個螢幕放不下 ") + sizeText(size),
                          QStringLiteral("This screen has no room for ") + sizeText(size), language);
    if (hint) {
      text += phrase(u"（在設定中關掉 Retina 縮放就放得下）",
                     u" (it fits with Retina scaling switched off in Settings)", language);
    }
    if (sources_.showNotice) sources_.showNotice(text, NoticeKind::warning, MessagePlace::bottom(), 3);
  }
  showRegionSize();
}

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

void RecordingCoordinator::placeToolbarByRegion() {
  if (!session_ || !session_->toolbar || !session_->screen) return;
  // The area in the desktop's space, then turned upward as the toolbar's rules are written.
  const QRectF desktop(QRectF(session_->screen->geometry()).topLeft() + area().topLeft(), area().size());
  session_->toolbar->placeToolbar(session_->screen, currentPlacementScreens().toPlacement(desktop));
}

void RecordingCoordinator::handleRecordingEvent(RecordingPhase::Event event) {
  if (!session_) return;
  if (event != RecordingPhase::Event::cancel) {
    // Counting down, recording and drawing come later; the session stays as it is.
    log("recording: running a recording is not in this build yet");
    return;
  }
  const auto next = RecordingPhase::next(session_->phase, event, settings_.showsVideoCountdown());
  if (!next) return;
  session_->phase = *next;
  if (*next == RecordingPhase::cancelled) {
    // No take has been made yet, so there is nothing to throw away before the end.
    session_->startedAt = 0;
    closeScreenDraw();
    endRecordingSession();
  }
  updateEscapeHotkey();
  updateCapturing();
}

void RecordingCoordinator::toggleFromHotkey() {
  if (!session_) return;
  handleRecordingEvent(session_->phase == RecordingPhase::ready ? RecordingPhase::Event::record
                                                                : RecordingPhase::Event::togglePause);
}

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
  wasActive_ = active;
  if (onActiveChanged) onActiveChanged(active);
}

void RecordingCoordinator::updateCapturing() {
  const bool capturing = isCapturing();
  if (capturing == announcedCapturing_) return;
  announcedCapturing_ = capturing;
  if (onCapturingChanged) onCapturingChanged(capturing);
}

void RecordingCoordinator::closeScreenDraw() {
  hotkeys_.unregister(Identifier::screenDraw);
  if (session_ && session_->toolbar) session_->toolbar->setDrawing(false);
}

void RecordingCoordinator::endRecordingSession() {
  hotkeys_.unregister(Identifier::recordToggle);
  closeScreenDraw();
  if (session_) {
    session_->frame->orderOut();
    if (session_->toolbar) {
      HoverTip::shared().hide();
      session_->toolbar->panel()->hide();
    }
    // The session often ends inside one of its own buttons' clicks: its windows go once the
    // event that ended it has been handled.
    std::shared_ptr<Session> ended(session_.release());
    QTimer::singleShot(0, qApp, [ended] {});
  }
  updateActive();
  updateEscapeHotkey();
  updateCapturing();
  if (auto done = std::exchange(whenIdle_, nullptr)) done();
}

void RecordingCoordinator::finishRecordingThen(std::function<void()> done) {
  if (isSelecting_ && sources_.endSelection) sources_.endSelection();
  if (!session_) {
    if (done) done();
    return;
  }
  whenIdle_ = std::move(done);
  if (session_->phase.isCapturing()) {
    handleRecordingEvent(RecordingPhase::Event::stop);
  } else if (session_->phase != RecordingPhase::finished) {
    handleRecordingEvent(RecordingPhase::Event::cancel);
  }
}

}  // namespace Vorell
