#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

class QPainter;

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
  // The colours it is drawn with now: the gradient's hues, then the veil.
  std::vector<QRgb> colours() const;
  void paintColours(QPainter& painter, const std::vector<QRgb>& colours) const;

  double opacity_ = 1;
  // Its pixels at full opacity, kept while the size, the scale and the colours stay: windows
  // that animate repaint parts of it at every frame.
  QImage kept_;
  std::vector<QRgb> keptColours_;
  bool keptOpaque_ = false;
};

}  // namespace Vorell
