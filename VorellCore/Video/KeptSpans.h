#pragma once

#include "VorellCore/Video/VideoEdit.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vorell {

// The stretches of a video that an edit keeps, with their bounds on ticks of 1/600 s, placed
// end to end: the timeline of the edited video. Player, frames and export all read it, so they
// agree on every bound to the tick. 1/600 s holds the frame times of 24, 25, 30, 50 and 60
// frames a second and a whole number of samples at 48 kHz.
class KeptSpans {
public:
  static constexpr std::int64_t ticksPerSecond = 600;

  // A kept stretch of the recorded timeline, start...end in ticks, never empty.
  struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
    bool operator==(const Span&) const = default;
  };

  // Which frames of a span's stretch belong to it, on a timeline of some units a second: a frame
  // at or before `shownAtStart` may be the one on show at the span's start, a frame at or after
  // `pastEnd` belongs to what follows. They follow the edit's cuts as they are, not the span's
  // rounded bounds, so that a frame a hair inside a cut never shows at a join.
  struct FrameBounds {
    std::int64_t shownAtStart = 0;
    std::int64_t pastEnd = 0;
    bool operator==(const FrameBounds&) const = default;
  };

  // Where a moment of the edited timeline lies on the recorded one.
  struct Place {
    std::size_t span = 0;
    // The moment on the recorded timeline, in seconds.
    double recordedSeconds = 0;
  };

  KeptSpans() = default;
  // The stretches `VideoEdit::keptStretches` gives for the duration, their bounds on the nearest
  // tick; a stretch that rounds to nothing is left out.
  KeptSpans(const VideoEdit& edit, double durationSeconds);

  // The nearest tick, halves away from zero; 0 for a time that is not finite.
  static std::int64_t ticks(double seconds);
  static double seconds(std::int64_t ticks) { return static_cast<double>(ticks) / ticksPerSecond; }
  // The first sample at or after a tick of a track of `rate` samples a second (the nearest one
  // when the tick falls between two), so that a stretch holds end − start of these samples and
  // two stretches that meet share no sample.
  static std::int64_t sampleAt(std::int64_t ticks, int rate);

  const std::vector<Span>& spans() const { return spans_; }
  bool empty() const { return spans_.empty(); }
  // The edited video's length in ticks, and in seconds.
  std::int64_t length() const { return length_; }
  double lengthSeconds() const { return seconds(length_); }
  // Where a span begins on the edited timeline, in ticks.
  std::int64_t editedStart(std::size_t span) const { return starts_[span]; }
  // Whether the spans are the whole of a video of that many ticks, nothing cut.
  bool isWhole(std::int64_t durationTicks) const;
  // Only for a multiple of ticksPerSecond, such as 90 000.
  FrameBounds frameBounds(std::size_t span, std::int64_t unitsPerSecond) const;

  // The span that plays at a moment of the edited timeline: where two spans meet, the later
  // one; before the start, the first span's start; at or after the end, the last span's end.
  // Only for spans that are not empty.
  Place locate(double editedSeconds) const;

  bool operator==(const KeptSpans& other) const { return spans_ == other.spans_; }

private:
  std::vector<Span> spans_;
  // Each span's bounds in seconds before rounding: where the cuts beside it lie.
  std::vector<std::pair<double, double>> exact_;
  std::vector<std::int64_t> starts_;
  std::int64_t length_ = 0;
};

}  // namespace Vorell
