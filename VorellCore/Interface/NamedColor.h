#pragma once

#include "VorellCore/Interface/Appearance.h"

#include <QColor>

#include <array>
#include <optional>

namespace Vorell {

// Picks light, dark, light high-contrast or dark high-contrast for an appearance
// (none counts as light); high contrast comes from the override, else from a
// high-contrast appearance, else from the desktop's increased-contrast setting.
const QColor& colorForAppearance(std::optional<StandardAppearance> appearance, const std::array<QColor, 4>& variants);

// sRGB of 0…255 components, alpha 1.
QColor dynamicColor(int red, int green, int blue);

// A colour of the interface that adapts to the appearance it is drawn in. The
// shared ones are made once and compared by identity.
class NamedColor {
public:
  NamedColor(QColor light, QColor dark, QColor lightHighContrast, QColor darkHighContrast);
  NamedColor(QColor light, QColor dark);
  explicit NamedColor(QColor every);

  const std::array<QColor, 4>& variants() const { return colorVariants; }
  const QColor& in(std::optional<StandardAppearance> appearance) const;
  // The colour in the desktop's current appearance.
  const QColor& current() const;
  NamedColor withAlpha(double alpha) const;

private:
  std::array<QColor, 4> colorVariants;
};

}  // namespace Vorell
