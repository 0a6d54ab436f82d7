/*
 * Turns a drag with the left button into horizontal steps for a callback, each measured from the
 * pointer's previous position.
 */
#include "VorellApp/Editor/ResizeHandle.h"

#include "VorellCore/Interface/InterfaceColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Vorell {

ResizeHandle::ResizeHandle(const QString& tip, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vorell.resizeHandle"));
  setToolTip(tip);
  setCursor(Qt::SizeHorCursor);
  setFixedWidth(12);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event) {
  // Screen coordinates stay true when the callback's resizing moves this widget; positions
  // relative to it would shift along.
  lastX_ = event->globalPosition().x();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const double x = event->globalPosition().x();
  const double dx = x - lastX_;
  // Kept up to date before reporting, so the steps add up: 100, 104, 101 reports 4, then -3.
  lastX_ = x;
  if (dx != 0 && onDrag) onDrag(dx);
}

void ResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath grip;
  grip.addRoundedRect(QRectF(width() / 2.0 - 1.5, height() / 2.0 - 14, 3, 28), 1.5, 1.5);
  painter.fillPath(grip, dividerColor().current());
}

}  // namespace Vorell
