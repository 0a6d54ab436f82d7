#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <cstdint>

namespace Vorell::MovieFormat {

// Sound is recorded and written at one rate.
inline constexpr int soundSampleRate = 48'000;

// The video's average bits a second: width × height × 4 × frame rate ÷ 30, at least 1,000,000;
// in 64 bits, and pinned to the largest number there instead of wrapping.
std::int64_t videoBitRate(PixelSize size, int frameRate);

// A sound track's bits a second: 96,000 with one channel, 160,000 with two.
std::int64_t soundBitRate(int channels);

// The microphone track's channels after the input device's: one or two.
int microphoneChannels(int deviceChannels);

// How much work the video encoder spends on each frame. Both speeds keep High profile; the fast
// one compresses less, so at the same bit rate its picture is somewhat poorer.
enum class EncoderSpeed { standard, fast };

// Pixels a second for each core the process may use up to which the standard speed keeps up
// with the screen and leaves room for reading it: a 1080p take at 30 frames a second on two
// cores is within it, one at 60 is not.
inline constexpr std::int64_t standardSpeedPixelsPerCore = 40'000'000;

// The speed that keeps up with a take of this size and frame rate on this many cores.
EncoderSpeed encoderSpeed(PixelSize size, int frameRate, int usableCores);

}  // namespace Vorell::MovieFormat
