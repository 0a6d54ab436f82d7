#pragma once

#include <optional>

namespace Vorell {

// The paused stretches of a recording, so that the video and the clock shown leave them out.
// Every time given to one timeline is in seconds on one clock that only moves forward.
struct PauseTimeline {
  // The summed length of the pauses that have ended; never negative.
  double pausedTotal = 0;
  // When the pause now running began; none while no pause runs.
  std::optional<double> pausedSince;

  bool isPaused() const { return pausedSince.has_value(); }

  // A second pause keeps the first start.
  void pause(double time);
  // Ends the running pause; a pause that would come out negative adds nothing.
  void resume(double time);

  // Where a clock time lies on the recording's own timeline; none inside the running pause.
  // A time before the running pause is still placed: a sample captured just before the
  // pause but handed over after it keeps its place.
  std::optional<double> recordedTime(double time) const;

  // Recorded seconds from start to now, standing still while a pause runs; never negative.
  double elapsed(double now, double start) const;

  friend bool operator==(const PauseTimeline&, const PauseTimeline&) = default;
};

}  // namespace Vorell
