#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace Vorell {

// The tracks of a recorded movie, in the file's order; raw values are stable.
enum class MovieTrack { screen = 0, systemAudio = 1, microphone = 2 };

// A frame this long or longer after the last key frame is a key frame, and begins a fragment of
// the file: a take cut off by a crash keeps all but about this much.
inline constexpr double keyFrameSeconds = 1.0;

// The movie writer as the recorder's timeline sees it. Times are whole ticks of the track's
// own time base; the timeline hands each track strictly increasing ones.
class MovieSink {
public:
  virtual ~MovieSink() = default;

  // False before writing began and after it stopped or failed: then nothing is taken.
  virtual bool isWriting() const = 0;
  virtual bool hasTrack(MovieTrack track) const = 0;
  // Whether the track takes a sample now; a sample it cannot take at once is dropped.
  virtual bool isReady(MovieTrack track) const = 0;
  virtual std::int64_t ticksPerSecond(MovieTrack track) const = 0;
  // The channels of a sound track's samples.
  virtual int channels(MovieTrack track) const = 0;

  // The frame is held by reference until it is written. False when it was not taken.
  virtual bool appendFrame(const QImage& frame, std::int64_t ticks) = 0;
  // Interleaved samples of the track's channels, the first one at the given tick.
  virtual bool appendSound(MovieTrack track, std::span<const float> samples, std::int64_t ticks) = 0;
};

}  // namespace Vorell
