/*
 * Hands closures to Qt's queued invocation, which posts each one as an event to the target
 * object's own thread.
 */
#include "VorellApp/Timing/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Vorell {

void onMainThread(QObject* context, std::function<void()> closure) {
  if (!closure) return;
  QObject* target = context ? context : QCoreApplication::instance();
  if (!target) return;
  QMetaObject::invokeMethod(target, std::move(closure), Qt::QueuedConnection);
}

}  // namespace Vorell
