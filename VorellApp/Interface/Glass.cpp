/*
 * Resolves the glass material from two layers: a process-wide value, and a per-thread binding that
 * wins while an override lives.
 */
#include "VorellApp/Interface/Glass.h"

namespace Vorell {

namespace {

GlassMaterial& materialInForce() {
  static GlassMaterial material = GlassMaterial::own;
  return material;
}

thread_local std::optional<GlassMaterial> boundMaterial;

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
  // Puts back the outer binding, or none; nested overrides must therefore end in reverse order.
  boundMaterial = previous_;
}

GlassMaterial effectiveGlassMaterial() {
  return boundMaterial.value_or(currentGlassMaterial());
}

bool usesSystemGlass() {
  return false;
}

}  // namespace Vorell
