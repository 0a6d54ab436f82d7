/*
 * Runs the editor window's menu and key commands on whatever is on show and keeps the menu items'
 * enabled state in step with it. It keeps no state of its own and reaches the document, canvas,
 * strip, zoom and videos through window_. validateMenus turns an action's object name into a
 * command name and asks validateCommand about it. adoptMenuBar hooks that check to the menus, and
 * must run once they exist, because it connects only the menus it finds at that moment.
 */
#include "VorellApp/Editor/EditorCommands.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/VideoWorkbench.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Vorell {

EditorCommands::EditorCommands(EditorWindowController& window) : window_(window) {}

EditorCommands::~EditorCommands() = default;

// --- History, strip and zoom ------------------------------------------------------------------------

void EditorCommands::undo() {
  // An open video session takes the command completely: even when no undo handler is set, the
  // picture's history is not touched.
  if (window_.videos().session()) {
    if (window_.videos().undo) window_.videos().undo();
    return;
  }
  if (!window_.document()) return;
  // Open text is committed first, so that undo works on a history that already includes it.
  if (window_.canvas()) window_.canvas()->model().commitTextEditing();
  window_.document()->undo();
}

// Keeps the same order as undo: the video session first, then committing open text, then the
// picture's history.
void EditorCommands::redo() {
  if (window_.videos().session()) {
    if (window_.videos().redo) window_.videos().redo();
    return;
  }
  if (!window_.document()) return;
  if (window_.canvas()) window_.canvas()->model().commitTextEditing();
  window_.document()->redo();
}

void EditorCommands::toggleHistory() {
  window_.strip()->toggleHistory();
  // The bar is refreshed after the toggle so that it reads the strip's new state.
  window_.refreshToolBar();
}

void EditorCommands::showPreviousCapture() {
  window_.strip()->showPreviousCapture();
}

void EditorCommands::showNextCapture() {
  window_.strip()->showNextCapture();
}

void EditorCommands::zoomIn() {
  // Without a picture document the zoom steps do nothing, the same condition under which
  // validateCommand disables them.
  if (!window_.document()) return;
  window_.zoom().zoomIn();
}

void EditorCommands::zoomOut() {
  if (!window_.document()) return;
  window_.zoom().zoomOut();
}

void EditorCommands::zoomToActualSize() {
  if (!window_.document()) return;
  window_.zoom().showActualSize();
}

void EditorCommands::zoomToFit() {
  if (!window_.document()) return;
  window_.zoom().fitPicture();
}

// --- Menu validation ---------------------------------------------------------------------------------

bool EditorCommands::validateCommand(const QString& name) const {
  // Zoom, strip and history commands are decided before the canvas test below, so a missing canvas
  // does not enable them by default.
  if (name == QLatin1String("zoomIn") || name == QLatin1String("zoomOut") ||
      name == QLatin1String("zoomToActualSize") || name == QLatin1String("zoomToFit")) {
    return window_.document() != nullptr;
  }
  // The offset -1 means the capture before and 1 the one after; the item is disabled when there is
  // none on that side.
  if (name == QLatin1String("showPreviousCapture")) return window_.strip()->neighbour(-1).has_value();
  if (name == QLatin1String("showNextCapture")) return window_.strip()->neighbour(1).has_value();
  if (name == QLatin1String("undo"))
    return window_.document() && window_.shown().takesEdits() && window_.document()->history().canUndo();
  if (name == QLatin1String("redo"))
    return window_.document() && window_.shown().takesEdits() && window_.document()->history().canRedo();
  // Without a canvas, every name not decided above counts as enabled, as does an unknown name at
  // the end.
  if (!window_.canvas()) return true;
  const CanvasModel& model = window_.canvas()->model();
  if (name == QLatin1String("cut")) return model.isEnabled(CanvasModel::Action::cut);
  if (name == QLatin1String("copy")) return model.isEnabled(CanvasModel::Action::copy);
  if (name == QLatin1String("paste")) return model.isEnabled(CanvasModel::Action::paste);
  if (name == QLatin1String("deleteSelection")) return model.isEnabled(CanvasModel::Action::deleteSelection);
  if (name == QLatin1String("duplicateSelection")) return model.isEnabled(CanvasModel::Action::duplicate);
  if (name == QLatin1String("selectAll")) return model.isEnabled(CanvasModel::Action::selectAll);
  // Disabled while a reading runs, matching readText, which ignores a second request.
  if (name == QLatin1String("recognizeText")) return !window_.handOuts().isReadingText();
  return true;
}

void EditorCommands::validateMenus() {
  QMenuBar* bar = window_.window() ? window_.window()->menuBar() : nullptr;
  if (bar == nullptr) return;
  const QString prefix = QStringLiteral("MainMenu.");
  // findChildren searches recursively, so actions inside submenus are reached too.
  for (QAction* action : bar->findChildren<QAction*>()) {
    const QString name = action->objectName();
    // An action that carries a menu only opens a submenu and is no command, so it is skipped.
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
    // Dropping the nine characters of the prefix turns "MainMenu.zoomIn" into "zoomIn", the form
    // validateCommand compares.
    const QString command = name.mid(prefix.size());
    if (answered.contains(command)) action->setEnabled(validateCommand(command));
  }
}

void EditorCommands::adoptMenuBar() {
  QMenuBar* bar = window_.window()->menuBar();
  for (QMenu* menu : bar->findChildren<QMenu*>()) {
    // Qt::UniqueConnection keeps a repeated adoption from running the check twice for each menu.
    QObject::connect(menu, &QMenu::aboutToShow, this, &EditorCommands::validateMenus, Qt::UniqueConnection);
  }
  // Two actions with one key in one window would both stay silent.
  window_.strip()->removeAction(window_.strip()->previousAction());
  window_.strip()->removeAction(window_.strip()->nextAction());
  // Checked once now, since aboutToShow comes only when a menu opens, while a shortcut can be
  // pressed before that and a disabled action ignores its key.
  validateMenus();
}

}  // namespace Vorell
