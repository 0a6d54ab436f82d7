#pragma once

#include <QMainWindow>
#include <QPoint>

#include <optional>

namespace Vorell {

class EditorWindowController;

// The editor's top-level window. It forwards the menu's commands, its closing, resizing and
// activation to its controller.
class EditorWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit EditorWindow(EditorWindowController& controller);
  // Gives up the native window with its drawing buffers, as large as the window and one of
  // them shared with the X server; showing the window makes them anew.
  void releaseScreenBuffers();

public slots:
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  void duplicateSelection();
  void deleteSelection();
  void selectAll();
  void exportImage();
  void recognizeText();
  void zoomIn();
  void zoomOut();
  void zoomToActualSize();
  void zoomToFit();
  void showPreviousCapture();
  void showNextCapture();

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  EditorWindowController& controller_;
  std::optional<QPoint> lastShownFrame_;
};

}  // namespace Vorell
