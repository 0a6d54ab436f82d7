#pragma once

#include "VorellCore/Marks/PictureEdit.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

// The cuts of a video (stretches of the recorded timeline taken out, in seconds) and whether
// its sound is left out. Cuts are kept on the recorded timeline; what the user chooses is on
// the edited timeline (what plays after the cuts), so the operations map between the two.
// Cuts stay in ascending order of start, never overlap (they may touch) and number at most
// `maximumCuts`.
struct VideoEdit {
  // A closed range of seconds, start...end.
  struct Stretch {
    double start = 0;
    double end = 0;
    bool operator==(const Stretch&) const = default;
  };

  static constexpr int formatVersion = 1;
  static constexpr std::size_t maximumCuts = 1000;
  // The shortest stretch that may be taken out, kept or left over.
  static constexpr double minimumStretch = 0.05;
  // Lengths are compared with a hair less than the minimum, so that a stretch chosen as exactly
  // 0.05 s survives the rounding of the arithmetic that produced it.
  static constexpr double longEnoughLength = 0.049999999;
  static bool isLongEnough(double length) { return length >= longEnoughLength; }

  std::vector<Stretch> cuts;
  bool removesSound = false;

  static VideoEdit original() { return {}; }
  bool isOriginal() const { return cuts.empty() && !removesSound; }

  // Sorted by start (stable), overlapping cuts joined; touching cuts stay apart.
  static std::vector<Stretch> normalized(std::vector<Stretch> cuts);

  // The stretches of the recorded timeline that play, none empty.
  std::vector<Stretch> keptStretches(double duration) const;
  double editedDuration(double duration) const;
  // A moment of the edited timeline on the recorded one. A moment where two kept stretches
  // meet maps to the later stretch's start when `preferNext`, else to the earlier one's end.
  double originalTime(double editedTime, double duration, bool preferNext) const;
  // A moment of the recorded timeline on the edited one; one inside a cut maps to where the cut is.
  double editedTime(double originalTime, double duration) const;
  // Where each cut lies on the edited timeline, in the order of the cuts.
  std::vector<double> cutMarkTimes(double duration) const;

  // Each changes the edit only when it returns true.
  // Takes out a stretch of the edited timeline; refused when it or what would be left is too
  // short, or when the edit would hold more than `maximumCuts`.
  bool takeOut(double editedStart, double editedEnd, double duration);
  // Takes out everything before and after a stretch of the edited timeline.
  bool keepOnly(double editedStart, double editedEnd, double duration);
  // Puts the cut at `index` back.
  bool putBack(std::ptrdiff_t index);

  // The stretch to propose at the playhead when nothing is chosen: 2 s, or half of a short video.
  static std::optional<Stretch> suggestedStretch(double playhead, double editedLength);

  // Both edits' cuts together, for a video of `duration`, removing the sound when either does.
  std::variant<VideoEdit, HidingRecoveryRefusal> merged(const VideoEdit& other, double duration) const;

  bool operator==(const VideoEdit&) const = default;
};

}  // namespace Vorell
