#pragma once

#include <optional>

namespace Vorell {

// The four appearances a named colour has a variant for.
enum class StandardAppearance { light, dark, lightHighContrast, darkHighContrast };

// What the desktop says about its look; updated by the platform layer.
struct DesktopAppearance {
  bool dark = false;
  bool increasedContrast = false;
  bool operator==(const DesktopAppearance&) const = default;
};

DesktopAppearance desktopAppearance();
void setDesktopAppearance(DesktopAppearance appearance);

// The appearance windows draw in now: the forced light or dark when there is one, else the
// desktop's light or dark.
StandardAppearance currentAppearance();

// Forces light (false) or dark (true) for the run whatever the desktop says, even when it
// changes later; none returns the choice to the desktop.
std::optional<bool> darkAppearanceOverride();
void setDarkAppearanceOverride(std::optional<bool> dark);

// Forces increased contrast on or off for every later colour lookup; none
// returns the choice to the appearance and the desktop.
std::optional<bool> highContrastOverride();
void setHighContrastOverride(std::optional<bool> highContrast);

}  // namespace Vorell
