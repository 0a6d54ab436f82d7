#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace VorellTest {

// Counts the paint events a widget receives, so that a check can wait for a repaint.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace VorellTest
