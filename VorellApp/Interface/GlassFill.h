#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QWidget>

#include <optional>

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
  // Draws in the dark look (true) or the light one whatever the desktop's look; none follows it.
  void setDarkLook(std::optional<bool> dark);

  // The radius drawn at the current size.
  double drawnCornerRadius() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  NamedColor color_;
  std::optional<double> cornerRadius_;
  bool drawsGlass_;
  std::optional<bool> darkLook_;
};

}  // namespace Vorell
