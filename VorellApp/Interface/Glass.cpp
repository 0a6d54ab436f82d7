#include "VorellApp/Interface/Glass.h"

#include "VorellPlatform/Display/Compositing.h"

#include <QGridLayout>
#include <QWidget>

namespace Vorell {

namespace {

GlassMaterial& materialInForce() {
  static GlassMaterial material = GlassMaterial::own;
  return material;
}

thread_local std::optional<GlassMaterial> boundMaterial;

std::optional<bool>& translucentOverride() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

GlassMaterial currentGlassMaterial() {
  return materialInForce();
}
void setCurrentGlassMaterial(GlassMaterial material) {
  materialInForce() = material;
}

GlassMaterialOverride::GlassMaterialOverride(GlassMaterial material) : previous_(boundMaterial) {
  boundMaterial = material;
}
GlassMaterialOverride::~GlassMaterialOverride() {
  boundMaterial = previous_;
}

GlassMaterial effectiveGlassMaterial() {
  return boundMaterial.value_or(currentGlassMaterial());
}

bool usesSystemGlass() {
  return false;
}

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

void pinToEdges(QWidget* view, QWidget* container, int inset) {
  auto* grid = qobject_cast<QGridLayout*>(container->layout());
  if (!grid) {
    if (container->layout()) {
      container->layout()->addWidget(view);
      return;
    }
    grid = new QGridLayout(container);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
  }
  if (inset == 0) {
    grid->addWidget(view, 0, 0);
    return;
  }
  // A cell of its own with the inset, so that views pinned with different
  // insets can share the container.
  auto* holder = new QGridLayout;
  holder->setContentsMargins(inset, inset, inset, inset);
  holder->addWidget(view, 0, 0);
  grid->addLayout(holder, 0, 0);
}

}  // namespace Vorell
