#pragma once

#include "VorellCore/Settings/SettingsChoices.h"

#include <optional>

class QWidget;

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

// Whether top-level windows can be see-through: only with a compositing
// manager. Without one, panels draw the opaque form of the same look.
bool windowsCanBeTranslucent();
// For checks that draw both forms; none returns to asking the display.
void setTranslucentWindowsOverride(std::optional<bool> translucent);

// Whether a widget's window is see-through (translucent background and a
// compositing manager to show it).
bool isInNonOpaqueWindow(const QWidget* widget);

// Lays the view over the container with `inset` on every side; views pinned to
// the same container lie over one another, the first at the back.
void pinToEdges(QWidget* view, QWidget* container, int inset);

}  // namespace Vorell
