#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace VorellTest {

// Serves the event loop until the condition holds; false when it still does not after
// the given time (a limit for a broken run, not a measure of speed).
inline bool eventually(const std::function<bool()>& condition, int limitMilliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limitMilliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace VorellTest
