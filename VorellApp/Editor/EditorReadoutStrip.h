#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace Vorell {

class EditorWindowController;

// The glass strip at the editor window's bottom left: the picture's size in pixels (the crop
// frame's while cropping), the zoom with its buttons and options, zoom to fit and actual size.
// Main thread only.
class EditorReadoutStrip : public QObject {
  Q_OBJECT

public:
  // The picture size readout: "201 × 101 px" for a rectangle in points at a scale.
  static QString readoutText(const QSizeF& points, double scale);

  // Builds the strip's widgets; the window places `view()` and its widget tree owns them.
  explicit EditorReadoutStrip(EditorWindowController& window);
  ~EditorReadoutStrip() override;

  QWidget* view() const { return capsule_; }
  // Shows the size and zoom of the capture on show; hides the strip without one.
  void refresh();
  // The desktop's look changed: the buttons coloured once are coloured again.
  void followAppearance();

  QLabel* readout() const { return readout_; }
  QPushButton* zoomButton() const { return zoomButton_; }

private:
  void build();

  EditorWindowController& window_;
  QWidget* capsule_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* zoomButton_ = nullptr;
  QPushButton* actualSizeButton_ = nullptr;
};

}  // namespace Vorell
