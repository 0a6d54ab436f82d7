#pragma once

#include <optional>

class QWidget;

namespace Vorell {

// Whether top-level windows can be see-through: only with a compositing
// manager. Without one, panels draw the opaque form of the same look.
bool windowsCanBeTranslucent();
// For checks that draw both forms; none returns to asking the display.
void setTranslucentWindowsOverride(std::optional<bool> translucent);

// Whether a widget's window is see-through (translucent background and a
// compositing manager to show it).
bool isInNonOpaqueWindow(const QWidget* widget);

}  // namespace Vorell
