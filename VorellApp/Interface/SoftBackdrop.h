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

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

}  // namespace Vorell
