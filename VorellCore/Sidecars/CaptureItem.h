#pragma once

#include <chrono>
#include <filesystem>

namespace Vorell {

// One capture in the folder. The kind also names the sidecar family a media file has
// (picture marks or video cuts).
struct CaptureItem {
  enum class Kind { image, video };
  using Date = std::chrono::system_clock::time_point;

  // Stands for a file whose modification date cannot be read; sorts after every real one.
  static constexpr Date distantPast() { return Date::min(); }

  std::filesystem::path url;
  Date modified = distantPast();
  Kind kind = Kind::image;

  bool operator==(const CaptureItem&) const = default;
};

}  // namespace Vorell
