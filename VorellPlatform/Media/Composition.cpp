#include "VorellPlatform/Media/Composition.h"

namespace VorellPlatform {

Composition Composition::make(const MediaAsset& asset, const Vorell::VideoEdit& edit) {
  Composition composition;
  composition.source = asset.path();
  if (!asset.picture()) return composition;
  composition.picture = asset.picture();
  composition.transform = asset.transform();
  if (!edit.removesSound) composition.sounds = asset.sounds();
  composition.spans = Vorell::KeptSpans(edit, asset.durationSeconds());
  // Cuts that reach no kept moment (all beyond the end) change nothing, and leaving out a sound
  // the video does not have changes nothing either.
  const bool cut = !composition.spans.isWhole(Vorell::KeptSpans::ticks(asset.durationSeconds()));
  const bool soundLeftOut = composition.sounds.size() != asset.sounds().size();
  composition.writing = cut ? Writing::encoded : soundLeftOut ? Writing::pictureOnly : Writing::copy;
  return composition;
}

}  // namespace VorellPlatform
