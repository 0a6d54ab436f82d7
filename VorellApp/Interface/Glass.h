#pragma once

#include "VorellCore/Settings/SettingsChoices.h"

#include <optional>

namespace Vorell {

// The glass material in force for views made from now on; the shell sets it
// at launch and after the user changes it.
GlassMaterial currentGlassMaterial();
void setCurrentGlassMaterial(GlassMaterial material);

// Binds a material for the views built on this thread while it lives; nests.
class GlassMaterialOverride {
public:
  explicit GlassMaterialOverride(GlassMaterial material);
  ~GlassMaterialOverride();
  GlassMaterialOverride(const GlassMaterialOverride&) = delete;
  GlassMaterialOverride& operator=(const GlassMaterialOverride&) = delete;

private:
  std::optional<GlassMaterial> previous_;
};

// The bound override, else the current material.
GlassMaterial effectiveGlassMaterial();

// Whether views take the desktop's own glass. This desktop has no glass view
// of its own, so "system" reads as the application's own look.
bool usesSystemGlass();

}  // namespace Vorell
