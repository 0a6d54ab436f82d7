#include "VorellCore/Interface/Appearance.h"

#include <atomic>

namespace Vorell {

namespace {

std::atomic<bool> desktopIsDark{false};
std::atomic<bool> desktopHasIncreasedContrast{false};
// -1 unset, 0 forced off, 1 forced on.
std::atomic<int> contrastOverride{-1};

}  // namespace

DesktopAppearance desktopAppearance() {
  return {desktopIsDark.load(), desktopHasIncreasedContrast.load()};
}

void setDesktopAppearance(DesktopAppearance appearance) {
  desktopIsDark.store(appearance.dark);
  desktopHasIncreasedContrast.store(appearance.increasedContrast);
}

StandardAppearance currentAppearance() {
  return desktopIsDark.load() ? StandardAppearance::dark : StandardAppearance::light;
}

std::optional<bool> highContrastOverride() {
  const int value = contrastOverride.load();
  if (value < 0) return std::nullopt;
  return value == 1;
}

void setHighContrastOverride(std::optional<bool> highContrast) {
  contrastOverride.store(highContrast ? (*highContrast ? 1 : 0) : -1);
}

}  // namespace Vorell
