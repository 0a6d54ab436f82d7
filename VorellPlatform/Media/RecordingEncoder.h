#pragma once

#include "VorellPlatform/Media/EncoderTuning.h"
#include "VorellPlatform/Media/FFmpegHandles.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace VorellPlatform {

// The H.264 encoder as recordings use it: High profile, 4:2:0, BT.709 limited range, a key frame
// (an instant refresh) at most every two seconds, no B-frames and no look-ahead, so that each
// frame's packet comes out as the frame goes in. An export that joins new pictures to a
// recording's own packets opens the same encoder, so that both share their parameter sets.
struct RecordingEncoder {
  static constexpr int ticksPerSecond = 90'000;

  int width = 0;
  int height = 0;
  AVRational frameRate{30, 1};
  EncoderTuning tuning;
  // Slices encoded side by side; 0 for one for each core the process may use.
  int threads = 1;
  // The muxer wants the parameter sets apart from the packets.
  bool globalHeader = true;
  // A recording's average bit rate.
  std::int64_t bitRate = 0;
  // A constant quality instead of the bit rate; the parameter sets then stay what they would
  // be with a bit rate, as a recording's are.
  std::optional<int> qualityFactor;
  // The level to state; by default the encoder picks it from the size, the frame rate and, with a
  // bit rate, twice that rate.
  std::optional<int> level;

  // The encoder, or the library's error.
  std::variant<FFmpeg::Codec, int> open() const;
};

}  // namespace VorellPlatform
