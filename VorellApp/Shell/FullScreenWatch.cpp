/*
 * Turns changes of screens and desktops into checks, and calls onChange only when the answer
 * differs from the stored one. Each event goes through checkSoon, which checks at once and again
 * after the delay; both checks share isFullScreen_, so the second stays silent if nothing has
 * moved since.
 */
#include "VorellApp/Shell/FullScreenWatch.h"

#include "VorellCore/Capture/FullScreen.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Display/DesktopSwitchWatch.h"

namespace Vorell {

FullScreenWatch::Sight FullScreenWatch::Sight::live() {
  return {[](const QScreen& screen) { return VorellPlatform::displayFromScreen(screen); },
          [] { return VorellPlatform::currentWindowSnapshots(); }};
}

FullScreenWatch::FullScreenWatch(ScreenProvider screen, Sight sight)
    : screen_(std::move(screen)), sight_(std::move(sight)) {
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* added) {
    watchScreen(added);
    checkSoon();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { checkSoon(); });
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { checkSoon(); });
  // screenAdded tells only of screens that arrive later, so those already there are connected
  // here.
  for (QScreen* each : QGuiApplication::screens()) watchScreen(each);
  QPointer<FullScreenWatch> watch(this);
  desktopSwitches_ = std::make_unique<VorellPlatform::DesktopSwitchWatch>([watch] {
    if (watch) watch->checkSoon();
  });
}

FullScreenWatch::~FullScreenWatch() = default;

void FullScreenWatch::watchScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, [this] { checkSoon(); });
  connect(screen, &QScreen::availableGeometryChanged, this, [this] { checkSoon(); });
}

void FullScreenWatch::check() {
  QScreen* screen = screen_ ? screen_() : nullptr;
  if (screen == nullptr) return;
  const std::optional<Display> display = sight_.display(*screen);
  // With no screen or no display for it the last answer stands, and nothing is told.
  if (!display) return;
  const bool covered = FullScreen::coversScreen(sight_.windows(), display->frame);
  if (covered == isFullScreen_) return;
  // Stored before the call, so that onChange already reads the new answer from isFullScreen.
  isFullScreen_ = covered;
  if (onChange) onChange(covered);
}

void FullScreenWatch::checkSoon() {
  check();
  QPointer<FullScreenWatch> watch(this);
  // The delayed check may come after the watch is gone, hence the QPointer.
  runAfterDelay(secondCheckSeconds, [watch] {
    if (watch) watch->check();
  });
}

}  // namespace Vorell
