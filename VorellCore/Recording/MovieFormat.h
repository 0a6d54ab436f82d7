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

}  // namespace Vorell::MovieFormat
