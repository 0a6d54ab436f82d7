#include "VorellCore/Recording/MovieFormat.h"

#include <algorithm>
#include <limits>

namespace Vorell::MovieFormat {

std::int64_t videoBitRate(PixelSize size, int frameRate) {
  constexpr std::int64_t floor = 1'000'000;
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  if (size.width <= 0 || size.height <= 0 || frameRate <= 0) return floor;
  // width × height × 4 × rate ÷ 30 as (width × height ÷ 30) × 4 × rate plus the remainder's
  // share, so that no step wraps while the answer itself fits.
  std::int64_t pixels = 0;
  if (__builtin_mul_overflow(size.width, size.height, &pixels)) return largest;
  const std::int64_t perRate = 4 * static_cast<std::int64_t>(frameRate);
  std::int64_t whole = 0;
  if (__builtin_mul_overflow(pixels / 30, perRate, &whole)) return largest;
  const std::int64_t rest = pixels % 30 * perRate / 30;
  if (whole > largest - rest) return largest;
  return std::max(floor, whole + rest);
}

std::int64_t soundBitRate(int channels) {
  return channels == 1 ? 96'000 : 160'000;
}

int microphoneChannels(int deviceChannels) {
  return deviceChannels < 2 ? 1 : 2;
}

EncoderSpeed encoderSpeed(PixelSize size, int frameRate, int usableCores) {
  if (size.width <= 0 || size.height <= 0 || frameRate <= 0) return EncoderSpeed::standard;
  // The budget is compared rather than the pixel rate divided, so no step can wrap.
  const std::int64_t budget = standardSpeedPixelsPerCore * std::max(1, usableCores);
  std::int64_t pixels = 0, rate = 0;
  if (__builtin_mul_overflow(size.width, size.height, &pixels) ||
      __builtin_mul_overflow(pixels, static_cast<std::int64_t>(frameRate), &rate)) {
    return EncoderSpeed::fast;
  }
  return rate > budget ? EncoderSpeed::fast : EncoderSpeed::standard;
}

}  // namespace Vorell::MovieFormat
