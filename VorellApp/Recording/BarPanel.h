#pragma once

#include "VorellApp/Recording/RecordingToolbar.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace Vorell {

// The recording toolbar's window: borderless above ordinary windows, it never takes the
// keyboard from the program in front except while one of its size fields is typed in; a drag
// on its background moves it. Through a compositing manager its glass shows what lies
// behind; without one it is cut to the bar's rounded shape and filled with the opaque form
// of its glass.
class RecordingToolbar::BarPanel : public QWidget {
  Q_OBJECT

public:
  BarPanel();

  // The field takes the keyboard: the panel asks to be made active and the field gets the focus.
  void typeInto(QLineEdit* field);
  // No field keeps the focus; the keyboard goes back to the program in front when the panel
  // holds it.
  void clearFieldFocus();
  // Whether the window system may give it the keyboard now.
  bool takesKeyboard() const { return takesKeyboard_; }
  // Its size fields, which take the keyboard when pressed.
  void watchField(QLineEdit* field);
  // After every move, by a drag or by placing.
  std::function<void()> onMoved;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void setTakesKeyboard(bool takes);

  bool translucent_;
  bool takesKeyboard_ = false;
  // Where the background was pressed, from the panel's corner, while it is dragged.
  std::optional<QPointF> grabbedAt_;
};

}  // namespace Vorell
