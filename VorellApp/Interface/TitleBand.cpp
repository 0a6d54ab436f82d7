/*
 * Lets a band inside a window act as its title bar. Each left press is counted by countClick,
 * turned into a reply by replyTo and performed on the window by carryOut. The count rests on the
 * time and place of the previous press, which countClick updates at every call, so it must run
 * exactly once per press.
 */
#include "VorellApp/Interface/TitleBand.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

namespace Vorell {

namespace {

bool canMinimize(const QWidget* window) {
  // Customized flags decide by the minimize button alone; otherwise only a plain window qualifies,
  // not a dialog or tool window.
  const Qt::WindowFlags flags = window->windowFlags();
  if (flags.testFlag(Qt::CustomizeWindowHint)) return flags.testFlag(Qt::WindowMinimizeButtonHint);
  const Qt::WindowType type = window->windowType();
  return type == Qt::Window;
}

bool canResize(const QWidget* window) {
  return window->minimumSize() != window->maximumSize();
}

}  // namespace

TitleBand::TitleBand(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("titleBand"));
  // Not a control of its own for assistive technology.
  setAccessibleName(QString());
  setFocusPolicy(Qt::NoFocus);
}

std::optional<TitleBand::Reply> TitleBand::replyTo(int clickCount, TitleBarDoubleClick doubleClickAction) {
  if (clickCount == 1) return Reply::moveWindow();
  if (clickCount == 2) return Reply::act(doubleClickAction);
  // A third quick press counts 3 and does nothing, so a triple click does not undo the zoom of the
  // second.
  return std::nullopt;
}

bool TitleBand::carryOut(const Reply& reply, QWidget* window) {
  if (!window) return false;
  if (reply.replyCase() == Reply::Case::moveWindow) {
    QWindow* handle = window->windowHandle();
    // The window system carries the move from here on; false when there is no native window yet or
    // the platform cannot do it.
    return handle && handle->startSystemMove();
  }
  switch (reply.action()) {
    case TitleBarDoubleClick::minimize:
      if (!canMinimize(window)) return false;
      window->showMinimized();
      return true;
    case TitleBarDoubleClick::zoom:
      if (!canResize(window)) return false;
      if (window->isMaximized()) {
        window->showNormal();
      } else {
        window->showMaximized();
      }
      return true;
    case TitleBarDoubleClick::nothing:
      return false;
  }
  return false;
}

int TitleBand::countClick(const QPoint& position) {
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const int distance = QGuiApplication::styleHints()->startDragDistance();
  // Measured from the previous press, not the first of the run. With a distance of 10, presses at
  // (10, 5) and (13, 7) lie 3 + 2 = 5 apart and count as 2 if quick enough.
  const bool follows = lastPress_.isValid() && lastPress_.elapsed() <= interval &&
                       (position - lastPosition_).manhattanLength() <= distance;
  clickCount_ = follows ? clickCount_ + 1 : 1;
  lastPress_.start();
  lastPosition_ = position;
  return clickCount_;
}

void TitleBand::mousePressEvent(QMouseEvent* event) {
  QWidget* target = window();
  if (!target || target == this || target->isFullScreen() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int count = countClick(event->position().toPoint());
  if (auto reply = replyTo(count, desktopTitleBarDoubleClick())) carryOut(*reply, target);
  event->accept();
}

void TitleBand::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double click here instead of as a press, so it is passed on
  // to be counted.
  mousePressEvent(event);
}

}  // namespace Vorell
