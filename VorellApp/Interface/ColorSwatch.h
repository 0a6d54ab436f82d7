#pragma once

#include "VorellCore/Marks/RGBAColor.h"

#include <QAbstractButton>

namespace Vorell {

// A round colour button without a title: a disc of its colour with an edge, ringed when it
// is the chosen colour. Disabled, it fades to 30 % and shows no ring.
class ColorSwatch : public QAbstractButton {
  Q_OBJECT

public:
  ColorSwatch(const RGBAColor& color, double side, QWidget* parent = nullptr);

  const RGBAColor& color() const { return color_; }
  // Redraws only when the colour changed.
  void setColor(const RGBAColor& color);
  bool isChosen() const { return chosen_; }
  void setChosen(bool chosen);

  QSize sizeHint() const override { return size(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // 1 when enabled, 0.3 when not: the alpha every fill is drawn with.
  double fillFactor() const;
  // The colour with its alpha replaced by the fill factor.
  QColor drawnColor() const;
  // The disc's edge: a hairline, growing stronger and turning away from the disc's
  // colour as that colour nears the glass behind it, so a black swatch keeps its
  // outline on dark glass and a white one on light glass.
  QColor edgeColor() const;

private:
  RGBAColor color_;
  bool chosen_ = false;
};

}  // namespace Vorell
