#pragma once

#include <QWidget>

namespace Vorell {

// The background of the application's windows: a soft gradient of palette
// hues under a veil, light or dark with the appearance.
class SoftBackdrop : public QWidget {
  Q_OBJECT

public:
  explicit SoftBackdrop(QWidget* parent = nullptr);

  // Whether it draws the dark form now.
  static bool drawsDark();

  // How much of it shows, 0…1: a window whose colours fade away lets the desktop through.
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  double opacity_ = 1;
};

}  // namespace Vorell
