/*
 * Turns what Qt tells the top-level window into calls on its controller, and passes the events on
 * to QMainWindow as well. Editing slots go to the canvas model and do nothing while there is no
 * canvas; undo, zoom and the step between captures go to the controller's commands. closeEvent and
 * showEvent share lastShownFrame_: closing notes the frame's corner, and the next showing puts the
 * window back there.
 */
#include "VorellApp/Editor/EditorWindow.h"

#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/TextColors.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QWindow>

namespace Vorell {

EditorWindow::EditorWindow(EditorWindowController& controller) : controller_(controller) {
  setObjectName(QStringLiteral("vorell.editor"));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void EditorWindow::releaseScreenBuffers() {
  // destroy() takes the native window away, so it must not run on a window that is still on
  // screen.
  if (isVisible()) return;
  destroy();
}

void EditorWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Sent before the native window is mapped, so the frame lands where it was. Left to itself, a
  // window shown again (or made anew) is placed by where its inside was, a title bar's height
  // lower.
  if (lastShownFrame_ && windowHandle() != nullptr) windowHandle()->setFramePosition(*lastShownFrame_);
  // Used once: a show that no close came before leaves the window where it is.
  lastShownFrame_.reset();
}

void EditorWindow::undo() {
  controller_.commands().undo();
}
void EditorWindow::redo() {
  controller_.commands().redo();
}
void EditorWindow::cut() {
  if (controller_.canvas()) controller_.canvas()->model().cut();
}
void EditorWindow::copy() {
  if (controller_.canvas()) controller_.canvas()->model().copy();
}
void EditorWindow::paste() {
  if (controller_.canvas()) controller_.canvas()->model().paste();
}
void EditorWindow::duplicateSelection() {
  if (controller_.canvas()) controller_.canvas()->model().duplicateSelection();
}
void EditorWindow::deleteSelection() {
  if (controller_.canvas()) controller_.canvas()->model().deleteSelection();
}
void EditorWindow::selectAll() {
  if (controller_.canvas()) controller_.canvas()->model().selectAll();
}
void EditorWindow::exportImage() {
  if (controller_.canvas()) controller_.canvas()->model().exportImage();
}
void EditorWindow::recognizeText() {
  GlassButton* button = controller_.toolBar().readTextButton();
  // Clicking the button keeps one path for menu and bar; with a missing or disabled button the
  // command does nothing.
  if (button && button->isEnabled()) button->click();
}
void EditorWindow::zoomIn() {
  controller_.commands().zoomIn();
}
void EditorWindow::zoomOut() {
  controller_.commands().zoomOut();
}
void EditorWindow::zoomToActualSize() {
  controller_.commands().zoomToActualSize();
}
void EditorWindow::zoomToFit() {
  controller_.commands().zoomToFit();
}
void EditorWindow::showPreviousCapture() {
  controller_.commands().showPreviousCapture();
}
void EditorWindow::showNextCapture() {
  controller_.commands().showNextCapture();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  // Read while shown: once unmapped, the window manager has taken the frame away.
  if (isVisible()) lastShownFrame_ = windowFrame(*this).topLeft();
  controller_.windowClosing();
  QMainWindow::closeEvent(event);
  // A refused close leaves the window up, and it may be moved before it is next shown, so the
  // noted corner is dropped.
  if (!event->isAccepted()) lastShownFrame_.reset();
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  controller_.windowResized();
}

void EditorWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  controller_.windowMoved();
}

void EditorWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange comes both when the window gains and when it loses activation;
  // isActiveWindow() lets only the gain through.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) controller_.windowActivated();
}

bool EditorWindow::event(QEvent* event) {
  if (event->type() == appearanceChangeEvent()) controller_.followAppearance();
  return QMainWindow::event(event);
}

}  // namespace Vorell
