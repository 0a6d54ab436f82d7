/*
 * Carries out what the tool bar, the menus and the window's events ask of the editor. Choices of
 * width, line, font size and color follow one path: change one field in a copy of the model's
 * style, hand the copy back with setStyle, pass the value to the matching apply call and refresh
 * the tool bar. Canvas handlers return at once without a canvas, zoom and undo handlers without a
 * document. Menu entries get their enabled state from validateCommand by way of validateMenus,
 * which runs when a menu opens, when the window becomes active and when the menu bar is adopted.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Interface/SystemBeep.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace Vorell {

// --- Tools and styles ------------------------------------------------------------------------------

void EditorWindowController::toolPressed(int tag) {
  if (!canvas_) return;
  Tool tool = Tool::select;
  for (Tool known : allCanvasTools) {
    // A tag that matches no known tool leaves select in place, so a stray number does not become a
    // Tool.
    if (static_cast<int>(known) == tag) tool = known;
  }
  CanvasModel& model = canvas_->model();
  // Pressing crop while cropping ends it, so the button works as a toggle; any other press sets
  // the tool.
  if (tool == Tool::crop && model.tool() == Tool::crop) {
    model.endCropping(false);
  } else {
    model.setTool(tool);
  }
  canvas_->setFocus(Qt::OtherFocusReason);
  refreshToolBar();
}

void EditorWindowController::finishCropping() {
  if (!canvas_) return;
  canvas_->model().endCropping(false);
  canvas_->setFocus(Qt::OtherFocusReason);
  refreshToolBar();
}

void EditorWindowController::keepWholePicture() {
  if (!canvas_) return;
  canvas_->model().keepWholePicture();
  refreshToolBar();
}

void EditorWindowController::widthChosen() {
  if (!canvas_) return;
  // currentIndex() is -1 when nothing is chosen: max() makes that 0, the first width, and min()
  // holds an index that is too large to the last entry.
  const int index = std::max(0, widthPicker_->currentIndex());
  const double width = lineWidths[static_cast<std::size_t>(std::min<int>(index, lineWidths.size() - 1))];
  CanvasModel& model = canvas_->model();
  // Only the width changes in this copy, so the color, font size and other choices survive
  // setStyle.
  AnnotationStyle style = model.style();
  style.lineWidth = width;
  model.setStyle(style);
  model.applyLineWidth(width);
  refreshToolBar();
}

void EditorWindowController::lineStyleChosen() {
  if (!canvas_) return;
  // The picker carries its chosen entry as an object property; a missing property, or an object
  // that is not a QAction, casts to null and nothing changes.
  auto* item = qobject_cast<QAction*>(lineStylePicker_->property("vorell.chosen").value<QObject*>());
  if (item == nullptr || !item->data().isValid()) return;
  CanvasModel& model = canvas_->model();
  AnnotationStyle style = model.style();
  // The picker offers two sorts of entry: those marked vorell.heads carry the number of an
  // ArrowHeads value, the others a bool for dashed. A number that matches no known value falls
  // back to ArrowHeads::end.
  if (item->property("vorell.heads").toBool()) {
    const int raw = item->data().toInt();
    ArrowHeads heads = ArrowHeads::end;
    for (ArrowHeads known : allArrowHeads) {
      if (static_cast<int>(known) == raw) heads = known;
    }
    style.arrowHeads = heads;
    model.setStyle(style);
    model.applyArrowHeads(heads);
  } else {
    style.isDashed = item->data().toBool();
    model.setStyle(style);
    model.applyDashed(style.isDashed);
  }
  refreshToolBar();
}

void EditorWindowController::fontChanged() {
  if (!canvas_) return;
  // Held in range as in widthChosen: -1 gives the first size.
  const int index = std::max(0, fontPicker_->currentIndex());
  const double size = textSizes[static_cast<std::size_t>(std::min<int>(index, textSizes.size() - 1))];
  CanvasModel& model = canvas_->model();
  AnnotationStyle style = model.style();
  style.fontSize = size;
  model.setStyle(style);
  model.applyFontSize(size);
  refreshToolBar();
}

void EditorWindowController::colorChosen(const RGBAColor& color) {
  if (!canvas_) return;
  CanvasModel& model = canvas_->model();
  AnnotationStyle style = model.style();
  style.color = color;
  model.setStyle(style);
  model.applyColor(color);
  refreshToolBar();
}

void EditorWindowController::hidingChosen(Annotation::Hiding hiding) {
  if (!canvas_) return;
  canvas_->model().chooseHiding(hiding);
  refreshToolBar();
}

// --- History, strip and zoom ------------------------------------------------------------------------

void EditorWindowController::undo() {
  if (!document_) return;
  // Text still being typed is committed first, so that it is settled before the document steps
  // back.
  if (canvas_) canvas_->model().commitTextEditing();
  document_->undo();
}

void EditorWindowController::redo() {
  if (!document_) return;
  if (canvas_) canvas_->model().commitTextEditing();
  document_->redo();
}

void EditorWindowController::toggleHistory() {
  strip_->toggleHistory();
  refreshToolBar();
}

void EditorWindowController::showPreviousCapture() {
  strip_->showPreviousCapture();
}

void EditorWindowController::showNextCapture() {
  strip_->showNextCapture();
}

void EditorWindowController::zoomIn() {
  if (!document_) return;
  zoom_->zoomIn();
}

void EditorWindowController::zoomOut() {
  if (!document_) return;
  zoom_->zoomOut();
}

void EditorWindowController::zoomToActualSize() {
  if (!document_) return;
  zoom_->showActualSize();
}

void EditorWindowController::zoomToFit() {
  if (!document_) return;
  zoom_->fitPicture();
}

// --- Menu validation ---------------------------------------------------------------------------------

bool EditorWindowController::validateCommand(const QString& name) const {
  // Zoom and neighbour commands are answered before the canvas is looked at, as they need only a
  // document or the strip. Undo and redo also need a picture that takes edits.
  if (name == QLatin1String("zoomIn") || name == QLatin1String("zoomOut") ||
      name == QLatin1String("zoomToActualSize") || name == QLatin1String("zoomToFit")) {
    return document_ != nullptr;
  }
  if (name == QLatin1String("showPreviousCapture")) return strip_->neighbour(-1).has_value();
  if (name == QLatin1String("showNextCapture")) return strip_->neighbour(1).has_value();
  if (name == QLatin1String("undo")) return document_ && pictureTakesEdits() && document_->history().canUndo();
  if (name == QLatin1String("redo")) return document_ && pictureTakesEdits() && document_->history().canRedo();
  if (!canvas_) return true;
  const CanvasModel& model = canvas_->model();
  if (name == QLatin1String("cut")) return model.isEnabled(CanvasModel::Action::cut);
  if (name == QLatin1String("copy")) return model.isEnabled(CanvasModel::Action::copy);
  if (name == QLatin1String("paste")) return model.isEnabled(CanvasModel::Action::paste);
  if (name == QLatin1String("deleteSelection")) return model.isEnabled(CanvasModel::Action::deleteSelection);
  if (name == QLatin1String("duplicateSelection")) return model.isEnabled(CanvasModel::Action::duplicate);
  if (name == QLatin1String("selectAll")) return model.isEnabled(CanvasModel::Action::selectAll);
  if (name == QLatin1String("recognizeText")) return !isReadingText_;
  return true;
}

void EditorWindowController::validateMenus() {
  QMenuBar* bar = window_ ? window_->menuBar() : nullptr;
  if (bar == nullptr) return;
  const QString prefix = QStringLiteral("MainMenu.");
  // findChildren searches every level below the bar, so entries in submenus are found too; actions
  // that only open a submenu are skipped.
  for (QAction* action : bar->findChildren<QAction*>()) {
    const QString name = action->objectName();
    if (!name.startsWith(prefix) || action->menu() != nullptr) continue;
    // Only the commands this window answers for; the application's own stay as they are.
    static const QStringList answered{QStringLiteral("undo"),
                                      QStringLiteral("redo"),
                                      QStringLiteral("cut"),
                                      QStringLiteral("copy"),
                                      QStringLiteral("paste"),
                                      QStringLiteral("deleteSelection"),
                                      QStringLiteral("duplicateSelection"),
                                      QStringLiteral("selectAll"),
                                      QStringLiteral("recognizeText"),
                                      QStringLiteral("zoomIn"),
                                      QStringLiteral("zoomOut"),
                                      QStringLiteral("zoomToActualSize"),
                                      QStringLiteral("zoomToFit"),
                                      QStringLiteral("showPreviousCapture"),
                                      QStringLiteral("showNextCapture")};
    // "MainMenu.undo" loses its nine-character prefix and becomes "undo", the name validateCommand
    // knows.
    const QString command = name.mid(prefix.size());
    if (answered.contains(command)) action->setEnabled(validateCommand(command));
  }
}

void EditorWindowController::adoptMenuBar() {
  QMenuBar* bar = window_->menuBar();
  for (QMenu* menu : bar->findChildren<QMenu*>()) {
    // UniqueConnection keeps a second adoption from connecting the same menu twice.
    QObject::connect(menu, &QMenu::aboutToShow, this, &EditorWindowController::validateMenus, Qt::UniqueConnection);
  }
  // Two actions with one key in one window would both stay silent.
  strip_->removeAction(strip_->previousAction());
  strip_->removeAction(strip_->nextAction());
  // Run at once as well, since a shortcut can be pressed before a menu has been opened, and a
  // disabled action ignores its key.
  validateMenus();
}

// --- Window events ---------------------------------------------------------------------------------------

void EditorWindowController::windowDidBecomeKey() {
  refreshHistory();
  // Another program may have changed the capture while the window was in the background.
  changes_->checkCaptureOnShow();
  validateMenus();
}

void EditorWindowController::windowDidResize() {
  layoutWorkspace(0);
  saveWindowFrame();
}

void EditorWindowController::windowDidMove() {
  saveWindowFrame();
}

void EditorWindowController::windowWillClose() {
  // Retries are stopped before anything else, and text is committed before the pending reload is
  // settled, so that settling comes after the last typing. onClose is called once all this is
  // done.
  availabilitySuspended_ = true;
  changes_->stopAvailabilityRetry();
  saveWindowFrame();
  if (canvas_) canvas_->model().commitTextEditing();
  settlePendingReload();
  if (onClose) onClose();
}

}  // namespace Vorell
