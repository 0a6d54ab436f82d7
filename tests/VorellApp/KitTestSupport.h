#pragma once

#include "tests/Support/ReviewFolder.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <cstdlib>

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

// The colour of the most opaque pixel at full strength: a tinted symbol's tint.
inline QColor inkOf(const QImage& picture) {
  const QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
  QColor ink(Qt::transparent);
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QColor pixel = plain.pixelColor(x, y);
      if (pixel.alpha() > ink.alpha()) ink = pixel;
    }
  }
  ink.setAlpha(255);
  return ink;
}

// Whether two colours agree but for the rounding of tinting and blending.
inline bool sameRgb(const QColor& seen, const QColor& expected) {
  return std::abs(seen.red() - expected.red()) <= 2 && std::abs(seen.green() - expected.green()) <= 2 &&
         std::abs(seen.blue() - expected.blue()) <= 2;
}

// A left click at the widget's centre, as the window system delivers it.
inline void clickOn(QWidget* widget) {
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

// One key pressed and released on the widget; unaccepted presses go on to its parents.
inline void pressKey(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &release);
}

}  // namespace VorellTest
