#pragma once

#include <cstdint>

namespace Vorell::SoundPlacement {

// How far a piece of sound may stray from where the track's count of samples says it goes
// before it is moved: capture times jitter by a few milliseconds, and following them would
// tear the sound apart. 20 ms, well below what is seen as out of step with the picture.
inline constexpr std::int64_t toleranceSamples = 960;

// What to do with a piece of sound on a track written sample by sample.
struct Placement {
  // Samples of silence to write first: the piece starts after a gap.
  std::int64_t silence = 0;
  // Samples to leave out at its start: they overlap what the track already holds.
  std::int64_t skip = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// For a track whose next sample is at nextSample, a piece of length samples captured at startSample.
Placement place(std::int64_t nextSample, std::int64_t startSample, std::int64_t length);

}  // namespace Vorell::SoundPlacement
