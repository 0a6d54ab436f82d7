#pragma once

#include "VorellApp/Interface/ColorSwatch.h"

namespace Vorell {

// The swatch that opens the palette: a ring of every hue around a small disc of its colour.
class PaletteSwatch : public ColorSwatch {
  Q_OBJECT

public:
  PaletteSwatch(const RGBAColor& color, double side, QWidget* parent = nullptr);

  static constexpr int wheelArcs = 36;

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace Vorell
