/*
 * Decides when the floating bar should make way for other windows. Window events, focus changes,
 * moves of the bar and full-screen changes all lead to schedule(), which gathers them into one
 * delayed call of place(). That call compares the focused window and the full-screen state with
 * the bar's frame and sets the bar aside or back. Folding an opened bar takes a separate,
 * immediate path, started by a press on an ordinary window or by its gaining focus. Nothing is
 * followed until watchWindows() has been called.
 */
#include "VorellApp/Shell/BarPlacement.h"

#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Shell/FullScreenWatch.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellCore/Placement/PlacementScreens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace Vorell {

namespace {

// An ordinary window of ours: visible, not one of the floating panels.
bool isOrdinaryWindow(const QWindow* window) {
  // The type, not bits of the flags: every kind of window, the ordinary one too, has the
  // window bit that tool windows, pop-ups and tips are made of.
  return window != nullptr && window->isVisible() && window->isTopLevel() && !isOwnPanel(window) &&
         (window->type() == Qt::Window || window->type() == Qt::Dialog);
}

// Tells about the window events after which the bar may have to step aside.
class WindowEventWatch : public QObject {
public:
  WindowEventWatch(std::function<void()> changed, std::function<void()> ordinaryPressed)
      : changed_(std::move(changed)), ordinaryPressed_(std::move(ordinaryPressed)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sits on the application and so sees events for every object; widgets and other
    // objects drop out here, and so do the floating panels.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || isOwnPanel(window)) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
      case QEvent::Close:
      case QEvent::Hide:
      case QEvent::Show:
        changed_();
        break;
      case QEvent::MouseButtonPress:
        // Other events only schedule a decision, but a left press on an ordinary window folds the
        // bar at once.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isOrdinaryWindow(window)) {
          ordinaryPressed_();
        }
        break;
      default:
        break;
    }
    // Events are only observed; returning true would keep them from the windows they are meant
    // for.
    return false;
  }

private:
  std::function<void()> changed_;
  std::function<void()> ordinaryPressed_;
};

}  // namespace

BarPlacement::BarPlacement(std::function<LauncherBar*()> madeLauncher, std::function<LauncherBar&()> launcher)
    : madeLauncher_(std::move(madeLauncher)), launcher_(std::move(launcher)) {}

BarPlacement::~BarPlacement() = default;

void BarPlacement::watchWindows() {
  QPointer<BarPlacement> self(this);
  const auto schedule = [self] {
    if (self) self->schedule();
  };
  const auto refold = [self] {
    if (!self) return;
    // Uses the bar only if it exists, so that a press in some window does not create one.
    if (LauncherBar* bar = self->madeLauncher_()) bar->refoldAside();
  };
  fullScreenWatch().onChange = [schedule](bool) { schedule(); };
  // This call makes the bar if it has not been made yet. A moved bar may have changed screens, so
  // the full-screen state is checked again as well.
  launcher_().onMoved = [self, schedule] {
    if (self) self->fullScreenWatch().checkSoon();
    schedule();
  };
  auto* watch = new WindowEventWatch(schedule, refold);
  // Owning the watch here ties everything to its lifetime: destroying or replacing it removes the
  // event filter and drops the two connections below, which use it as their context.
  windowWatch_.reset(watch);
  qApp->installEventFilter(watch);
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(application, &QGuiApplication::focusWindowChanged, watch, [schedule, refold](QWindow* window) {
      if (isOrdinaryWindow(window)) refold();
      schedule();
    });
    QObject::connect(application, &QGuiApplication::applicationStateChanged, watch, [schedule] { schedule(); });
  }
  fullScreenWatch().checkSoon();
}

void BarPlacement::schedule() {
  // The first event starts the wait and later ones do not extend it. Events at 0, 50 and 110 ms
  // give one decision at about 120 ms; one at 130 ms starts a new wait.
  if (placing_) return;
  placing_ = true;
  QPointer<BarPlacement> self(this);
  QTimer::singleShot(static_cast<int>(settleSeconds * 1000), this, [self] {
    if (!self) return;
    // Reset before place() runs, so that window events caused by the placing itself can schedule
    // another decision.
    self->placing_ = false;
    self->place();
  });
}

void BarPlacement::place() {
  LauncherBar* bar = madeLauncher_();
  if (bar == nullptr || !bar->isShown()) return;
  const PlacementScreens space = currentPlacementScreens();
  std::optional<QRectF> covering;
  QWindow* focused = QGuiApplication::focusWindow();
  // Stays empty when the focus is on a panel or on none of our windows; then only a full-screen
  // window can count against the bar.
  if (isOrdinaryWindow(focused)) covering = space.toPlacement(QRectF(focused->frameGeometry()));
  // The bar's frame and the covering window must be in the same placement coordinates to be
  // compared.
  const QRectF frame = space.toPlacement(bar->openFrame());
  bar->setAside(LauncherPlacement::shouldStepAside(fullScreenWatch().isFullScreen(), covering, frame));
}

FullScreenWatch& BarPlacement::fullScreenWatch() {
  if (!fullScreenWatch_) {
    // The watch follows the bar's screen.
    fullScreenWatch_ = std::make_unique<FullScreenWatch>([this]() -> QScreen* {
      LauncherBar* bar = madeLauncher_();
      return bar && bar->panel() ? bar->panel()->screen() : nullptr;
    });
  }
  return *fullScreenWatch_;
}

}  // namespace Vorell
