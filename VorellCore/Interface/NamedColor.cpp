/*
 * Resolves a colour with four variants to a single QColor. current() asks currentAppearance() and
 * goes through in() to colorForAppearance(), where darkness comes from the appearance alone and
 * contrast from the override, then the appearance, then the desktop.
 */
#include "VorellCore/Interface/NamedColor.h"

namespace Vorell {

// An empty appearance equals neither dark value, so it counts as light. The result refers into
// `variants` and lives only as long as that array.
const QColor& colorForAppearance(std::optional<StandardAppearance> appearance, const std::array<QColor, 4>& variants) {
  const bool dark = appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast;
  bool highContrast = false;
  if (auto forced = highContrastOverride()) {
    highContrast = *forced;
  } else if (appearance == StandardAppearance::lightHighContrast ||
             appearance == StandardAppearance::darkHighContrast) {
    highContrast = true;
  } else {
    highContrast = desktopAppearance().increasedContrast;
  }
  if (dark) return highContrast ? variants[3] : variants[1];
  return highContrast ? variants[2] : variants[0];
}

QColor dynamicColor(int red, int green, int blue) {
  return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
                          static_cast<float>(blue / 255.0), 1.0f);
}

NamedColor::NamedColor(QColor light, QColor dark, QColor lightHighContrast, QColor darkHighContrast)
    : colorVariants{light, dark, lightHighContrast, darkHighContrast} {}

// Without variants of their own, the high-contrast slots repeat light and dark.
NamedColor::NamedColor(QColor light, QColor dark) : colorVariants{light, dark, light, dark} {}

NamedColor::NamedColor(QColor every) : colorVariants{every, every, every, every} {}

const QColor& NamedColor::in(std::optional<StandardAppearance> appearance) const {
  return colorForAppearance(appearance, colorVariants);
}

const QColor& NamedColor::current() const {
  return in(currentAppearance());
}

NamedColor NamedColor::withAlpha(double alpha) const {
  // Works on a copy, leaving this colour unchanged. The alpha is replaced, not multiplied: 0.9 on
  // a half-transparent variant gives 0.9, not 0.45.
  auto faded = colorVariants;
  for (QColor& color : faded) color.setAlphaF(static_cast<float>(alpha));
  return NamedColor(faded[0], faded[1], faded[2], faded[3]);
}

}  // namespace Vorell
