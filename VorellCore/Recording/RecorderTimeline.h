#pragma once

#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Recording/PauseTimeline.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace Vorell {

// Every decision about a sample of a recording: whether it goes into the movie and at which
// time. A sample keeps the host-clock moment it was captured, moved earlier by the paused time
// and by the moment of the first frame, so the video plays in real time without the pauses.
// Each track advances strictly in its own time base: late or doubled samples are dropped
// instead of breaking the file. Frames are held by reference and compared by identity.
// When sound is awaited, the movie begins with the first frame captured once every awaited
// track has sound, so that no track begins with silence it did not hear; the sound heard just
// before that frame is kept until then and cut at it.
// Not thread-safe: one thread (the recorder's) makes every call.
class RecorderTimeline {
public:
  // What a screen sample says of the screen; raw values as the capture source gives them.
  enum class FrameStatus { complete = 0, idle = 1, blank = 2, suspended = 3, started = 4, stopped = 5 };

  // How long the first frame waits for the sound awaited, from the first frame offered: a
  // source that never delivers must not hold the picture back for ever.
  static constexpr double soundWaitSeconds = 3.0;
  // How much sound from before the first frame is kept for it, per track.
  static constexpr double earlySoundSeconds = 0.5;

  explicit RecorderTimeline(MovieSink& sink) : sink_(sink) {}

  // The movie begins only once this track has sound (at most `soundWaitSeconds` later).
  void awaitSound(MovieTrack track);
  // The track's source stopped: the picture waits for it no longer.
  void stopAwaitingSound(MovieTrack track);

  // The stream's callbacks, in the order samples arrive, with their capture times in host
  // seconds. An idle frame says the screen did not change since the last one.
  void screenSample(const QImage& frame, FrameStatus status, double hostSeconds);
  // A piece whose time is not settled yet goes in, but the movie does not wait for it.
  void soundSample(MovieTrack track, std::span<const float> samples, double hostSeconds, bool settled = true);

  // A pause begins or ends, stamped with the host time of the request.
  void applyPause(bool paused, double hostSeconds);

  // The take ends at this host time, the moment Stop was asked for: nothing captured from
  // then on goes in, however late it is handed over.
  void stopAt(double hostSeconds);

  // Stop at the host time now, or at the stop's moment when that came first: the movie's end
  // in nanoseconds of movie time, with the frame last seen held until then; none when no
  // screen frame was ever written.
  std::optional<std::int64_t> finishRecording(double hostSeconds);

  const PauseTimeline& pauses() const { return timeline_; }
  // The recording-timeline time (host time less the paused time) of the first frame written.
  std::optional<double> firstFrameTime() const { return firstFrameTime_; }
  // The time of the last sample appended to a track, in its ticks.
  std::optional<std::int64_t> lastTicks(MovieTrack track) const { return lastTicks_[index(track)]; }
  // How long the first frame waited for the sound, in seconds; none before it was written.
  std::optional<double> soundWait() const;
  // Whether the first frame stopped waiting for the sound before every awaited track had some.
  bool startedWithoutSound() const { return startedWithoutSound_; }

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
  // Sound heard before the first frame, on the recording's timeline.
  struct EarlyPiece {
    std::vector<float> samples;
    double recorded = 0;
  };

  static std::size_t index(MovieTrack track) { return static_cast<std::size_t>(track); }
  static bool sameFrame(const std::optional<QImage>& first, const std::optional<QImage>& second);

  void writeSample(MovieTrack track, const Sample& sample, double hostSeconds, bool settled = true);
  void appendSample(MovieTrack track, const Sample& sample, std::int64_t movieNanoseconds);
  void writeFrame(const QImage& frame, double hostSeconds);
  // Whether a frame at this moment would be a key frame: a second has passed since the last.
  bool keyFrameDue(double hostSeconds) const;
  // Whether a frame captured at this recorded time may begin the movie.
  bool mayBegin(double recorded);
  void keepEarlySound(MovieTrack track, std::span<const float> samples, double recorded, bool settled);
  // Sound that reaches into the movie's time from before its start, cut at the start.
  void appendSound(MovieTrack track, std::span<const float> samples, double movieSeconds);

  MovieSink& sink_;
  PauseTimeline timeline_;
  std::optional<double> firstFrameTime_;
  std::array<std::optional<std::int64_t>, 3> lastTicks_;
  std::optional<std::int64_t> lastKeyTicks_;
  std::array<bool, 3> awaited_{};
  // The recorded time each track's settled sound began at, before the first frame.
  std::array<std::optional<double>, 3> soundSince_;
  std::array<std::deque<EarlyPiece>, 3> early_;
  // The recorded time of the first frame offered.
  std::optional<double> firstOffered_;
  bool startedWithoutSound_ = false;
  std::optional<double> stoppedAt_;
  std::array<std::size_t, 3> notReady_{};
  // The newest complete frame, paused or not; the newest outside a pause; the last appended.
  std::optional<QImage> latestFrame_;
  std::optional<QImage> latestRecordable_;
  std::optional<QImage> writtenFrame_;
  bool changedWhilePaused_ = false;
};

}  // namespace Vorell
