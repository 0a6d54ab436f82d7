#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Vorell {

// A standard size a recording can be set to, in pixels, with its common name.
struct VideoSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string name;

  // 1080p, 720p, 480p and 240p, in that order; 480p is 4:3, the others 16:9.
  static std::span<const VideoSize> presets();
  // The standard size of exactly that width and height, or none.
  static std::optional<VideoSize> preset(std::int64_t width, std::int64_t height);

  friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

}  // namespace Vorell
