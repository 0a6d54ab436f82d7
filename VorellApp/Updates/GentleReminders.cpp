/*
 * Holds a found update back and waits for one of two events: the application becoming active,
 * which may show the update, or the due timer, which may put it off or remind again. Both go
 * through the shared hold state, and the conditions, clock and timer are replaceable functions.
 * The object must be owned by a shared_ptr, because its callbacks reach it through weak_from_this
 * and do nothing when that is empty.
 */
#include "VorellApp/Updates/GentleReminders.h"

#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/ComeForward.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Vorell {

GentleReminders::GentleReminders() {
  isActive = [] { return qGuiApp != nullptr && QGuiApplication::applicationState() == Qt::ApplicationActive; };
  isOfItsOwnAsking = [this] { return ownComingForward().isOwn(now()); };
  hasWindowsOfItsOwn = [] { return openWindowCount() > 0; };
  isAnswering = [] { return modalInProgress() || (qGuiApp != nullptr && QGuiApplication::modalWindow() != nullptr); };
  now = [] { return OwnComingForward::clockNow(); };
  after = [](double seconds, std::function<void()> action) -> CallOff {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // A day is within the timer's range of milliseconds.
    timer->setInterval(static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2'000'000'000.0)));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
      timer->deleteLater();
      action();
    });
    timer->start();
    // The guarded pointer turns null once the timer is deleted, so calling this after it fired
    // does no harm.
    return [guard = QPointer<QTimer>(timer)] {
      if (guard) {
        guard->stop();
        guard->deleteLater();
      }
    };
  };
}

GentleReminders::~GentleReminders() {
  stopWatching();
}

bool GentleReminders::shouldShowScheduledUpdate(const VorellPlatform::FoundUpdate&,
                                                const VorellPlatform::UpdateState&) {
  holdScheduledUpdate();
  return false;
}

void GentleReminders::holdScheduledUpdate() {
  const double moment = now();
  // A second update found while one is held changes nothing: the first deadline stands and no new
  // notice is given.
  if (held.isHeld) return;
  held.hold(moment);
  anew.reset();
  if (!watching) startWatching();
  armDueTimer();
  sayWaiting();
}

void GentleReminders::startWatching() {
  watching = true;
  if (qGuiApp == nullptr) return;
  activation = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                                [self = weak_from_this()](Qt::ApplicationState state) {
                                  if (state != Qt::ApplicationActive) return;
                                  if (const auto reminders = self.lock()) reminders->bringUpIfFitting();
                                });
}

void GentleReminders::bringUpIfFitting() {
  const bool active = isActive();
  const bool ownWindows = hasWindowsOfItsOwn();
  const bool capturing = isCapturing();
  const bool welcoming = isWelcoming();
  // Leaves before the hold is touched, so the update stays held and the next activation tries
  // again.
  if (isAnswering()) return;
  const bool ownAsking = isOfItsOwnAsking();
  if (!held.release(active && ownWindows, capturing || welcoming || ownAsking)) return;
  stopWatching();
  show();
}

void GentleReminders::armDueTimer() {
  if (callOff) {
    // Moved out and cleared before the call, so the member never keeps a spent handle. The same
    // slot can carry the timer for looking again, which this cancels too.
    const CallOff cancel = std::move(callOff);
    callOff = nullptr;
    cancel();
  }
  if (!held.dueAt) return;
  // A deadline already past gives a wait of 0 rather than a negative one: due at 100 with the
  // clock at 130 fires on the next turn.
  const double wait = std::max(*held.dueAt - now(), 0.0);
  callOff = after(wait, [self = weak_from_this()] {
    if (const auto reminders = self.lock()) reminders->dueReached();
  });
}

void GentleReminders::dueReached() {
  callOff = nullptr;
  const double moment = now();
  const bool capturing = isCapturing();
  if (!held.isDue(moment, capturing)) {
    armDueTimer();
    return;
  }
  // True means an open update was dismissed, so the hold ends. Otherwise the update stays held,
  // the timer is set again and the user is reminded.
  if (putOff()) {
    held.clear();
    stopWatching();
    anew.reset();
    return;
  }
  armDueTimer();
  sayWaiting();
}

void GentleReminders::stopWatching() {
  if (watching) {
    QObject::disconnect(activation);
    watching = false;
  }
  if (callOff) {
    const CallOff cancel = std::move(callOff);
    callOff = nullptr;
    cancel();
  }
}

}  // namespace Vorell
