#include "VorellApp/Editor/CanvasView.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "VorellCore/Canvas/CanvasPainter.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace Vorell {

CanvasView::CanvasView(std::shared_ptr<CanvasDocument> document, QWidget* parent)
    : QWidget(parent), model_(std::move(document), this) {
  setObjectName(QStringLiteral("canvasView"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMagnification(1);
}

CanvasView::~CanvasView() {
  model_.setHost(nullptr);
}

void CanvasView::setMagnification(double magnification) {
  magnification_ = std::isfinite(magnification) && magnification > 0 ? magnification : 1;
  const PictureSize size = model_.document().size();
  resize(static_cast<int>(std::ceil(size.width * magnification_)),
         static_cast<int>(std::ceil(size.height * magnification_)));
  update();
}

PicturePoint CanvasView::picturePoint(QPointF position) const {
  return {position.x() / magnification_, position.y() / magnification_};
}

CanvasModel::Pointer CanvasView::pointer(const QMouseEvent& event, int clickCount) const {
  CanvasModel::Pointer pointer;
  pointer.point = picturePoint(event.position());
  pointer.windowPosition = event.scenePosition();
  pointer.shift = event.modifiers().testFlag(Qt::ShiftModifier);
  pointer.command = event.modifiers().testFlag(Qt::ControlModifier);
  pointer.clickCount = clickCount;
  return pointer;
}

void CanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRectF exposed = event->rect();
  const QRectF exposedPoints(exposed.x() / magnification_, exposed.y() / magnification_,
                             exposed.width() / magnification_, exposed.height() / magnification_);
  CanvasPainter::paintCanvas(model_, pyramid_, painter, exposedPoints, magnification_, devicePixelRatioF(),
                             textEditorFrame());
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.press(pointer(*event, 1));
  } else if (event->button() == Qt::MiddleButton) {
    otherButtonDown_ = Qt::MiddleButton;
    model_.otherPress(pointer(*event, 1));
  }
  event->accept();
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.press(pointer(*event, 2));
  } else if (event->button() == Qt::MiddleButton) {
    otherButtonDown_ = Qt::MiddleButton;
    model_.otherPress(pointer(*event, 1));
  }
  event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (otherButtonDown_ != Qt::NoButton && event->buttons().testFlag(otherButtonDown_)) {
    model_.otherDragTo(pointer(*event, 1));
  } else if (event->buttons().testFlag(Qt::LeftButton)) {
    model_.dragTo(pointer(*event, 1));
  } else {
    updateCursorAt(lastPointer_);
  }
  event->accept();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.release(pointer(*event, 1));
  } else if (event->button() == otherButtonDown_) {
    otherButtonDown_ = Qt::NoButton;
    model_.otherRelease(pointer(*event, 1));
  }
  event->accept();
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    const bool first = !event->isAutoRepeat() && !model_.spaceIsDown();
    model_.setSpaceIsDown(true);
    if (first) cursorMayHaveChanged();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    if (event->isAutoRepeat()) return;
    const bool wasDown = model_.spaceIsDown();
    model_.setSpaceIsDown(false);
    if (wasDown) cursorMayHaveChanged();
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

QAbstractScrollArea* CanvasView::scrollArea() const {
  // The canvas sits in the area's viewport.
  QWidget* viewport = parentWidget();
  return viewport != nullptr ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
}

std::optional<PictureRect> CanvasView::visibleRect() const {
  const QRect visible = visibleRegion().boundingRect();
  if (visible.isEmpty()) return std::nullopt;
  return PictureRect{visible.x() / magnification_, visible.y() / magnification_, visible.width() / magnification_,
                     visible.height() / magnification_};
}

std::optional<QPointF> CanvasView::scrollOrigin() const {
  QAbstractScrollArea* area = scrollArea();
  if (area == nullptr) return std::nullopt;
  return QPointF(area->horizontalScrollBar()->value() / magnification_,
                 area->verticalScrollBar()->value() / magnification_);
}

void CanvasView::scrollTo(QPointF origin) {
  QAbstractScrollArea* area = scrollArea();
  if (area == nullptr) return;
  // The scroll bars keep the origin within what may be scrolled.
  area->horizontalScrollBar()->setValue(static_cast<int>(std::lround(origin.x() * magnification_)));
  area->verticalScrollBar()->setValue(static_cast<int>(std::lround(origin.y() * magnification_)));
}

void CanvasView::redraw() {
  update();
}

void CanvasView::cursorMayHaveChanged() {
  updateCursorAt(lastPointer_);
}

void CanvasView::settleCursor() {
  updateCursorAt(lastPointer_);
}

void CanvasView::showPanningCursor() {
  setCursor(Qt::ClosedHandCursor);
}

void CanvasView::updateCursorAt(PicturePoint /*point*/) {
  setCursor(model_.spaceIsDown() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CanvasView::takeFocus() {
  setFocus(Qt::MouseFocusReason);
}

void CanvasView::beep() {
  systemBeep();
}

}  // namespace Vorell
