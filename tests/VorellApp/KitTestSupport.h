#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QThread>
#include <QWidget>

namespace VorellTest {

// Lets timers and posted events run for a while, deferred deletions included.
inline void runEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  } while (clock.elapsed() < milliseconds);
}

// The widget tree drawn onto a transparent picture, its own background left out.
inline QImage renderedAlone(QWidget* widget) {
  QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

}  // namespace VorellTest
