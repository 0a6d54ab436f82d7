/*
 * Converts packed 32-bit RGB rows into one brightness plane and two quarter-size colour planes
 * with integer arithmetic alone. toVideoPlanes walks the picture two rows at a time: lumaRow runs
 * on each row by itself, then differenceRow reads both rows together to fill one row of each
 * colour plane. Nothing is kept between calls, and the destination planes must already be
 * allocated.
 */
#include "VorellPlatform/Recording/VideoPlanes.h"

#include <cstddef>

// The loops are compiled once more for processors with 256-bit integer instructions and the
// better one is chosen when the program loads.
#if defined(__x86_64__) && defined(__clang__)
#define VORELL_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VORELL_WIDE_CLONES
#endif

namespace VorellPlatform {

namespace {

// BT.709 in 14-bit fixed point, scaled into the limited range (219 steps of brightness, 224 of
// colour difference); each colour row sums to 0.
constexpr int shift = 14;
// The luma weights sum to 14071, so white gives (14071 * 255 + lumaOffset) >> 14 = 235 and black
// gives 16; no pixel can leave that range, and the narrowing to 8 bits loses nothing.
constexpr int lumaRed = 2991, lumaGreen = 10064, lumaBlue = 1016;
constexpr int blueRed = -1649, blueGreen = -5547, blueBlue = 7196;
constexpr int redRed = 7196, redGreen = -6536, redBlue = -660;
// The second term is one half in fixed point, which makes the truncating shift round to nearest.
constexpr int lumaOffset = (16 << shift) + (1 << (shift - 1));
// Colour differences come from sums of four pixels: two more bits.
constexpr int differenceOffset = (128 << (shift + 2)) + (1 << (shift + 1));

VORELL_WIDE_CLONES
void lumaRow(const std::uint32_t* pixels, int width, std::uint8_t* luma) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t pixel = pixels[x];
    const int red = static_cast<int>((pixel >> 16) & 0xff);
    const int green = static_cast<int>((pixel >> 8) & 0xff);
    const int blue = static_cast<int>(pixel & 0xff);
    luma[x] = static_cast<std::uint8_t>((lumaRed * red + lumaGreen * green + lumaBlue * blue + lumaOffset) >> shift);
  }
}

// The four pixels are summed, not averaged, so the only rounding is in the final shift by 16.
// Equal red, green and blue cancel to exactly 128; four pure blue pixels give (7196 * 1020 +
// differenceOffset) >> 16 = 240, and four yellow ones 16.
VORELL_WIDE_CLONES
void differenceRow(const std::uint32_t* upper, const std::uint32_t* lower, int halfWidth, std::uint8_t* blueDifference,
                   std::uint8_t* redDifference) {
  for (int x = 0; x < halfWidth; ++x) {
    const std::uint32_t a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], d = lower[2 * x + 1];
    const int red = static_cast<int>(((a >> 16) & 0xff) + ((b >> 16) & 0xff) + ((c >> 16) & 0xff) + ((d >> 16) & 0xff));
    const int green = static_cast<int>(((a >> 8) & 0xff) + ((b >> 8) & 0xff) + ((c >> 8) & 0xff) + ((d >> 8) & 0xff));
    const int blue = static_cast<int>((a & 0xff) + (b & 0xff) + (c & 0xff) + (d & 0xff));
    blueDifference[x] = static_cast<std::uint8_t>(
        (blueRed * red + blueGreen * green + blueBlue * blue + differenceOffset) >> (shift + 2));
    redDifference[x] =
        static_cast<std::uint8_t>((redRed * red + redGreen * green + redBlue * blue + differenceOffset) >> (shift + 2));
  }
}

}  // namespace

void toVideoPlanes(const std::uint8_t* pixels, int bytesPerLine, int width, int height, const VideoPlanes& planes) {
  const auto rowAt = [&](int row) {
    return reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(row) * bytesPerLine);
  };
  // Rows are taken in pairs, so row / 2 is the colour row: rows 6 and 7 fill colour row 3.
  for (int row = 0; row + 1 < height; row += 2) {
    const std::uint32_t* upper = rowAt(row);
    const std::uint32_t* lower = rowAt(row + 1);
    lumaRow(upper, width, planes.luma + static_cast<std::ptrdiff_t>(row) * planes.lumaBytesPerLine);
    lumaRow(lower, width, planes.luma + static_cast<std::ptrdiff_t>(row + 1) * planes.lumaBytesPerLine);
    differenceRow(upper, lower, width / 2,
                  planes.blueDifference + static_cast<std::ptrdiff_t>(row / 2) * planes.blueBytesPerLine,
                  planes.redDifference + static_cast<std::ptrdiff_t>(row / 2) * planes.redBytesPerLine);
  }
}

}  // namespace VorellPlatform
