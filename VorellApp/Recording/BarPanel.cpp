/*
 * Gives the toolbar a window of its own and decides when that window may hold the keyboard. A
 * press on a watched field passes through eventFilter() to typeInto(), which lifts the no-focus
 * flag; clearFieldFocus() or the loss of activation puts it back. Dragging is done by hand from
 * grabbedAt_, and moves reach onMoved through moveEvent(). translucent_, read once at
 * construction, chooses between a see-through window and one that is masked and painted opaque.
 */
#include "VorellApp/Recording/BarPanel.h"

#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

#include "VorellPlatform/Display/WindowActivation.h"

namespace Vorell {

namespace {

// Past the window manager like the frame it stands over, which it must stay above; it then
// moves itself and takes the keyboard from the server directly.
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;

// At the starting height of 52, half is 26 and the radius stays 24; at a height of 40 it would be
// 20, giving half-round ends.
QPainterPath barShape(const QWidget* panel) {
  return GlassPainting::roundedRect(QRectF(panel->rect()), std::min(24.0, panel->height() / 2.0));
}

}  // namespace

RecordingToolbar::BarPanel::BarPanel()
    : QWidget(nullptr, panelFlags | Qt::WindowDoesNotAcceptFocus), translucent_(windowsCanBeTranslucent()) {
  setObjectName(QStringLiteral("recordingToolbar"));
  setWindowTitle(QStringLiteral("Vorell recording toolbar"));
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(translucent_ ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground, true);
  resize(520, 52);
  // Forces the native window into being, since windowHandle() is null before that.
  winId();
  registerOwnPanel(windowHandle());
}

void RecordingToolbar::BarPanel::setTakesKeyboard(bool takes) {
  if (takesKeyboard_ == takes) return;
  takesKeyboard_ = takes;
  // Told to the window system alone: changing the widget's own flags would make a new window.
  const Qt::WindowFlags flags = takes ? panelFlags : panelFlags | Qt::WindowDoesNotAcceptFocus;
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle()) handle->setFlags(flags);
}

void RecordingToolbar::BarPanel::watchField(QLineEdit* field) {
  field->installEventFilter(this);
}

void RecordingToolbar::BarPanel::typeInto(QLineEdit* field) {
  // The flag has to go first: a window marked as not accepting focus would not be activated.
  setTakesKeyboard(true);
  if (!isActiveWindow()) activateWindow();
  field->setFocus(Qt::MouseFocusReason);
}

void RecordingToolbar::BarPanel::clearFieldFocus() {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // Read before the flag changes, so the keyboard is handed back only when this panel really had
  // it.
  const bool held = isActiveWindow();
  setTakesKeyboard(false);
  if (held) VorellPlatform::yieldToOtherProgram();
}

bool RecordingToolbar::BarPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (auto* field = qobject_cast<QLineEdit*>(watched)) typeInto(field);
  }
  // The press is not swallowed, so the field still places its caret.
  return QWidget::eventFilter(watched, event);
}

bool RecordingToolbar::BarPanel::event(QEvent* event) {
  // Once another window has the keyboard, the panel stops asking for it.
  if (event->type() == QEvent::WindowDeactivate) setTakesKeyboard(false);
  return QWidget::event(event);
}

void RecordingToolbar::BarPanel::mousePressEvent(QMouseEvent* event) {
  // Pressed at (110, 60) with the panel at (100, 50), this keeps (10, 10); a pointer at (200, 80)
  // then puts the panel at (190, 70).
  if (event->button() == Qt::LeftButton) grabbedAt_ = event->globalPosition() - QPointF(pos());
  event->accept();
}

void RecordingToolbar::BarPanel::mouseMoveEvent(QMouseEvent* event) {
  if (grabbedAt_ && event->buttons().testFlag(Qt::LeftButton)) {
    move((event->globalPosition() - *grabbedAt_).toPoint());
  }
  event->accept();
}

void RecordingToolbar::BarPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) grabbedAt_.reset();
  event->accept();
}

void RecordingToolbar::BarPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!translucent_) setMask(touchedPixels(barShape(this), size()));
}

void RecordingToolbar::BarPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (onMoved) onMoved();
}

void RecordingToolbar::BarPanel::paintEvent(QPaintEvent*) {
  if (translucent_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor base = glassFillColor().current();
  base.setAlpha(255);
  painter.fillPath(barShape(this), base);
}

}  // namespace Vorell
