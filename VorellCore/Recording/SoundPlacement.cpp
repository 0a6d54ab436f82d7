#include "VorellCore/Recording/SoundPlacement.h"

#include <algorithm>

namespace Vorell::SoundPlacement {

// A difference of exactly 960 either way is left alone. With nextSample 48000, a start at 50000
// gives 2000 samples of silence; a start at 47000 overlaps by 1000, but a piece of 480 skips only
// its own 480.
Placement place(std::int64_t nextSample, std::int64_t startSample, std::int64_t length) {
  const std::int64_t gap = startSample - nextSample;
  if (gap > toleranceSamples) return Placement{gap, 0};
  if (gap < -toleranceSamples) return Placement{0, std::min(-gap, std::max<std::int64_t>(length, 0))};
  return Placement{};
}

}  // namespace Vorell::SoundPlacement
