#pragma once

#include <QObject>
#include <QString>

namespace Vorell {

class EditorWindowController;

// The commands of the menu and of the keys that the editor window answers for itself: undo
// and redo, the zoom steps, the previous and next capture, showing or hiding the recent
// captures, and whether each of them (and the canvas's own) may run now. Main thread only.
class EditorCommands : public QObject {
public:
  explicit EditorCommands(EditorWindowController& window);
  ~EditorCommands() override;

  void undo();
  void redo();
  void toggleHistory();
  void showPreviousCapture();
  void showNextCapture();
  void zoomIn();
  void zoomOut();
  void zoomToActualSize();
  void zoomToFit();

  // Whether the command named like a menu item's slot may run now.
  bool validateCommand(const QString& name) const;
  // Brings the enabled state of the window's menu items and actions up to date.
  void validateMenus();
  // The window got the application's menu bar: its items are checked before each menu shows,
  // and the menu's keys take over from the strip's own.
  void adoptMenuBar();

private:
  EditorWindowController& window_;
};

}  // namespace Vorell
