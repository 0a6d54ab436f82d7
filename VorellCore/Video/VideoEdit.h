#pragma once

#include <cstddef>
#include <vector>

namespace Vorell {

// The cuts of a video (stretches of the recorded timeline taken out, in seconds) and whether
// its sound is left out.
struct VideoEdit {
  // A closed range of seconds, start...end.
  struct Stretch {
    double start = 0;
    double end = 0;
    bool operator==(const Stretch&) const = default;
  };

  static constexpr int formatVersion = 1;
  static constexpr std::size_t maximumCuts = 1000;

  std::vector<Stretch> cuts;
  bool removesSound = false;

  static VideoEdit original() { return {}; }
  bool isOriginal() const { return cuts.empty() && !removesSound; }

  // Sorted by start (stable), overlapping cuts joined; touching cuts stay apart.
  static std::vector<Stretch> normalized(std::vector<Stretch> cuts);

  bool operator==(const VideoEdit&) const = default;
};

}  // namespace Vorell
