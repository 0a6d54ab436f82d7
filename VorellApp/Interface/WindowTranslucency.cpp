#include "VorellApp/Interface/WindowTranslucency.h"

#include "VorellPlatform/Display/Compositing.h"

#include <QWidget>

namespace Vorell {

namespace {

std::optional<bool>& translucentOverride() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

bool windowsCanBeTranslucent() {
  if (translucentOverride()) return *translucentOverride();
  // Asked once: a compositing manager that starts later is picked up by the next run.
  static const bool hasCompositing = VorellPlatform::hasCompositingManager();
  return hasCompositing;
}

void setTranslucentWindowsOverride(std::optional<bool> translucent) {
  translucentOverride() = translucent;
}

bool isInNonOpaqueWindow(const QWidget* widget) {
  const QWidget* top = widget ? widget->window() : nullptr;
  return top && top->isWindow() && top->testAttribute(Qt::WA_TranslucentBackground) && windowsCanBeTranslucent();
}

}  // namespace Vorell
