// The delayed capture of the capture coordinator: a countdown, then every display
// pictured at once and the selection opened over those frozen pictures.

#include "VorellApp/Capture/CaptureCoordinator.h"

#include "VorellApp/Capture/CountdownBadge.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <string>
#include <utility>
#include <variant>

namespace Vorell {

namespace {

constexpr double failureSeconds = 4;

}  // namespace

void CaptureCoordinator::captureAfterDelay() {
  // The delayed command toggles.
  if (countdown_) {
    cancelDelayedCapture();
    return;
  }
  if (quitting_ || isBusy_) return;
  if (!sources_.ensureScreenRecordingPermission()) return;
  imageIntent_ = ImageIntent{settings_.afterCapture(), settings_.autoCopyToClipboard(), false};
  setBusy(true);

  const int seconds = settings_.captureDelay();
  countdown_ = std::make_unique<CountdownBadge>(seconds);
  std::weak_ptr<bool> alive = alive_;
  const auto living = [this, alive](auto run) {
    return [this, alive, run] {
      const auto present = alive.lock();
      if (present && *present) (this->*run)();
    };
  };
  countdown_->onCancel = living(&CaptureCoordinator::cancelDelayedCapture);
  countdown_->onFinish = living(&CaptureCoordinator::countdownFinished);
  countdown_->onTick = [this, alive](int left) {
    const auto present = alive.lock();
    if (present && *present && onCountdown) onCountdown(left);
  };
  // A refused Esc leaves the badge to click.
  if (sources_.holdEscape) sources_.holdEscape(living(&CaptureCoordinator::cancelDelayedCapture));
  if (sources_.yieldActivation && !settings_.capturesOwnWindows()) sources_.yieldActivation();
  const std::string count = std::to_string(seconds);
  notice(count + " 秒後畫面定格。趁現在把選單打開", "The screen freezes in " + count + " seconds. Open the menu now",
         NoticeKind::info, 2.6);
  countdown_->start();
}

void CaptureCoordinator::endCountdown() {
  if (sources_.releaseEscape) sources_.releaseEscape();
  if (countdown_) countdown_->stop();
  // The badge may be the sender of this very call; it goes once the call is over.
  if (auto* badge = countdown_.release()) badge->deleteLater();
  if (onCountdown) onCountdown(std::nullopt);
}

void CaptureCoordinator::cancelDelayedCapture() {
  if (!countdown_) return;
  endCountdown();
  setBusy(false);
  notice("已取消延遲擷取", "Delayed capture called off", NoticeKind::info, 2.4);
}

void CaptureCoordinator::countdownFinished() {
  endCountdown();
  const std::vector<Display> displays = sources_.displays();
  // The own windows and panels are read here, on the main thread; the picturing reads
  // no field of the coordinator.
  PictureRequest request = pictureRequest(CaptureTarget::display(0), displays);
  std::weak_ptr<bool> alive = alive_;
  sources_.pictureEveryDisplay(std::move(request), [this, alive, displays](FrozenScreens screens) {
    const auto living = alive.lock();
    if (!living || !*living) return;
    frozenScreensReady(std::move(screens), displays);
  });
}

void CaptureCoordinator::frozenScreensReady(FrozenScreens screens, const std::vector<Display>& displays) {
  if (quitting_) {
    setBusy(false);
    return;
  }
  // A menu of ours stays open until the pictures hold it.
  if (sources_.closeOwnMenu) sources_.closeOwnMenu();
  if (screens.pictures.empty()) {
    setBusy(false);
    notice("擷取失敗：無法取得螢幕畫面", "Capture failed: the screen could not be read", NoticeKind::failure,
           failureSeconds);
    return;
  }
  std::map<std::uint32_t, QImage> images;
  for (const auto& [id, picture] : screens.pictures) images[id] = picture.image;
  std::weak_ptr<bool> alive = alive_;
  sources_.beginFrozenSelection(
      std::move(images), std::move(screens.windows),
      [this, alive, pictures = std::move(screens.pictures), displays](std::optional<CaptureTarget> target) {
        const auto living = alive.lock();
        if (!living || !*living) return;
        frozenSelectionAnswered(std::move(target), pictures, displays);
      });
}

void CaptureCoordinator::frozenSelectionAnswered(std::optional<CaptureTarget> target,
                                                 const std::map<std::uint32_t, Screenshot>& pictures,
                                                 const std::vector<Display>& displays) {
  if (target) {
    auto cut = Screenshot::fromFrozenScreens(*target, pictures, displays);
    if (const auto* picture = std::get_if<Screenshot>(&cut)) {
      deliverCapture(picture->image, *target, displays, picture->scale);
    } else {
      captureFailed(message(std::get<CaptureError>(cut)));
    }
  }
  // No quick mark-up sheet can hold the capture open in this build.
  setBusy(false);
}

}  // namespace Vorell
