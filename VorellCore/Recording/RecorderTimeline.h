#pragma once

#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Recording/PauseTimeline.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Vorell {

// Every decision about a sample of a recording: whether it goes into the movie and at which
// time. A sample keeps the host-clock moment it was captured, moved earlier by the paused time
// and by the moment of the first frame, so the video plays in real time without the pauses.
// Each track advances strictly in its own time base: late or doubled samples are dropped
// instead of breaking the file. Frames are held by reference and compared by identity.
// Not thread-safe: one thread (the recorder's) makes every call.
class RecorderTimeline {
public:
  // What a screen sample says of the screen; raw values as the capture source gives them.
  enum class FrameStatus { complete = 0, idle = 1, blank = 2, suspended = 3, started = 4, stopped = 5 };

  // A still screen's frame goes again after this long, so that the movie gains a key frame,
  // and the file a fragment, every second even while nothing moves.
  static constexpr double stillFrameRepeatSeconds = 1.0;

  explicit RecorderTimeline(MovieSink& sink) : sink_(sink) {}

  // The stream's callbacks, in the order samples arrive, with their capture times in host
  // seconds. An idle frame says the screen did not change since the last one.
  void screenSample(const QImage& frame, FrameStatus status, double hostSeconds);
  void soundSample(MovieTrack track, std::span<const float> samples, double hostSeconds);

  // A pause begins or ends, stamped with the host time of the request.
  void applyPause(bool paused, double hostSeconds);

  // Stop at the host time now: the movie's end in nanoseconds of movie time, with the frame
  // last seen held until then; none when no screen frame was ever written.
  std::optional<std::int64_t> finishRecording(double hostSeconds);

  const PauseTimeline& pauses() const { return timeline_; }
  // The recording-timeline time (host time less the paused time) of the first frame written.
  std::optional<double> firstFrameTime() const { return firstFrameTime_; }
  // The time of the last sample appended to a track, in its ticks.
  std::optional<std::int64_t> lastTicks(MovieTrack track) const { return lastTicks_[index(track)]; }

  // Samples of the track left out because the movie was not ready to take them.
  std::size_t notReadyCount(MovieTrack track) const { return notReady_[index(track)]; }
  // Movie nanoseconds to a track's ticks and back, rounded to the nearest.
  static std::int64_t ticks(std::int64_t nanoseconds, std::int64_t ticksPerSecond);
  static std::int64_t nanoseconds(std::int64_t ticks, std::int64_t ticksPerSecond);

private:
  struct Sample {
    const QImage* frame = nullptr;
    std::span<const float> sound;
  };

  static std::size_t index(MovieTrack track) { return static_cast<std::size_t>(track); }
  static bool sameFrame(const std::optional<QImage>& first, const std::optional<QImage>& second);

  void writeSample(MovieTrack track, const Sample& sample, double hostSeconds);
  void appendSample(MovieTrack track, const Sample& sample, std::int64_t movieNanoseconds);
  void writeFrame(const QImage& frame, double hostSeconds);
  // Whether a second or more of movie time lies between the last frame written and this moment.
  bool stillForASecond(double hostSeconds) const;

  MovieSink& sink_;
  PauseTimeline timeline_;
  std::optional<double> firstFrameTime_;
  std::array<std::optional<std::int64_t>, 3> lastTicks_;
  std::array<std::size_t, 3> notReady_{};
  // The newest complete frame, paused or not; the newest outside a pause; the last appended.
  std::optional<QImage> latestFrame_;
  std::optional<QImage> latestRecordable_;
  std::optional<QImage> writtenFrame_;
  bool changedWhilePaused_ = false;
};

}  // namespace Vorell
