#pragma once

#include <cstdint>

namespace VorellPlatform {

// Where a picture in the video's own form goes: 8-bit planes of brightness at full size and of
// the two colour differences at half the width and half the height.
struct VideoPlanes {
  std::uint8_t* luma = nullptr;
  int lumaBytesPerLine = 0;
  std::uint8_t* blueDifference = nullptr;
  int blueBytesPerLine = 0;
  std::uint8_t* redDifference = nullptr;
  int redBytesPerLine = 0;
};

// Turns 32-bit RGB pixels in this machine's order (the fourth byte is ignored) of an even width
// and height into limited-range BT.709 4:2:0 planes, each colour difference the mean of its
// two-by-two block. One pass over the pixels: a recording converts every frame, and the general
// scaler reads and writes each of them several times.
void toVideoPlanes(const std::uint8_t* pixels, int bytesPerLine, int width, int height, const VideoPlanes& planes);

}  // namespace VorellPlatform
