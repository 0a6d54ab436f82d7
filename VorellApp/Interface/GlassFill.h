#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace Vorell {

// A rounded fill of a colour that draws the application's glass: a sheen over
// its upper part and a one-point rim, lighter at the top.
class GlassFill : public QWidget {
  Q_OBJECT

public:
  explicit GlassFill(const NamedColor& color, QWidget* parent = nullptr);

  const NamedColor& color() const { return color_; }
  void setColor(const NamedColor& color);
  // None rounds the ends into a capsule (half the height).
  std::optional<double> cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(std::optional<double> radius);
  bool drawsGlass() const { return drawsGlass_; }

  // The radius drawn at the current size.
  double drawnCornerRadius() const;
  // Keeps the fill drawn at its size, for a fill that views scrolling over it repaint in every
  // frame; off by default, as the picture costs its area's memory.
  void setKeepsDrawing(bool keeps);

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void paintFill(QPainter& painter) const;

  NamedColor color_;
  std::optional<double> cornerRadius_;
  bool drawsGlass_;
  bool keepsDrawing_ = false;
  QPixmap kept_;
  QString keptLook_;
};

}  // namespace Vorell
