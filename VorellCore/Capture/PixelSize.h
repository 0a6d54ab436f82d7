#pragma once

#include <cstdint>

namespace Vorell {

// A size in pixels. Sides are 64 bits wide: a size typed by the user is not bounded, and the
// products made of it (pixels, bits a second) must not wrap.
struct PixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace Vorell
