/*
 * Holds the look reported by the desktop and two overrides in process-wide atomics, so reads and
 * writes need no lock. An override arrives as an optional, is stored as a three-way integer and is
 * turned back into an optional when read.
 */
#include "VorellCore/Interface/Appearance.h"

#include <atomic>

namespace Vorell {

namespace {

std::atomic<bool> desktopIsDark{false};
std::atomic<bool> desktopHasIncreasedContrast{false};
// -1 unset, 0 forced off, 1 forced on.
std::atomic<int> contrastOverride{-1};
std::atomic<int> darkOverride{-1};

// Loads the atomic once, so both tests judge the same value even if another thread stores in
// between.
std::optional<bool> overrideValue(const std::atomic<int>& value) {
  const int held = value.load();
  if (held < 0) return std::nullopt;
  return held == 1;
}

int overrideCode(std::optional<bool> value) {
  return value ? (*value ? 1 : 0) : -1;
}

}  // namespace

DesktopAppearance desktopAppearance() {
  return {desktopIsDark.load(), desktopHasIncreasedContrast.load()};
}

void setDesktopAppearance(DesktopAppearance appearance) {
  desktopIsDark.store(appearance.dark);
  desktopHasIncreasedContrast.store(appearance.increasedContrast);
}

// Returns plain light or dark only; contrast is settled later, in colorForAppearance().
StandardAppearance currentAppearance() {
  const bool dark = darkAppearanceOverride().value_or(desktopIsDark.load());
  return dark ? StandardAppearance::dark : StandardAppearance::light;
}

std::optional<bool> darkAppearanceOverride() {
  return overrideValue(darkOverride);
}

void setDarkAppearanceOverride(std::optional<bool> dark) {
  darkOverride.store(overrideCode(dark));
}

std::optional<bool> highContrastOverride() {
  return overrideValue(contrastOverride);
}

void setHighContrastOverride(std::optional<bool> highContrast) {
  contrastOverride.store(overrideCode(highContrast));
}

}  // namespace Vorell
