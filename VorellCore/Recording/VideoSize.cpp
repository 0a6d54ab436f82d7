/*
 * Keeps the standard sizes in one static table, built on the first call, so the span from presets
 * stays valid afterwards. A lookup must match both sides exactly and returns a copy.
 */
#include "VorellCore/Recording/VideoSize.h"

#include <array>

namespace Vorell {

std::span<const VideoSize> VideoSize::presets() {
  static const std::array<VideoSize, 4> sizes{{
      {1920, 1080, "1080p"},
      {1280, 720, "720p"},
      {640, 480, "480p"},
      {320, 240, "240p"},
  }};
  return sizes;
}

std::optional<VideoSize> VideoSize::preset(std::int64_t width, std::int64_t height) {
  for (const VideoSize& size : presets()) {
    if (size.width == width && size.height == height) return size;
  }
  return std::nullopt;
}

}  // namespace Vorell
