#include "VorellApp/Timing/RunAfterDelay.h"

#include "VorellApp/Timing/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <climits>
#include <cmath>

namespace Vorell {
namespace {

int milliseconds(double seconds) {
  if (!(seconds > 0)) return 0;  // zero, negative and not a number
  double rounded = std::ceil(seconds * 1000.0);
  return rounded >= INT_MAX ? INT_MAX : static_cast<int>(rounded);
}

}  // namespace

void runAfterDelay(double seconds, std::function<void()> closure) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || !closure) return;
  const int delay = milliseconds(seconds);
  auto start = [delay, application, closure = std::move(closure)]() mutable {
    QTimer::singleShot(delay, Qt::PreciseTimer, application, std::move(closure));
  };
  if (QThread::currentThread() == application->thread()) {
    start();
  } else {
    // A thread without an event loop cannot start a timer; the main thread starts it.
    onMainThread(application, std::move(start));
  }
}

}  // namespace Vorell
