#include "VorellPlatform/Recording/VideoPlanes.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using VorellPlatform::toVideoPlanes;
using VorellPlatform::VideoPlanes;

namespace {

struct Planes {
  Planes(int width, int height)
      : lumaLine(width + 3),
        differenceLine(width / 2 + 5),
        luma(static_cast<std::size_t>(lumaLine * height), 0),
        blue(static_cast<std::size_t>(differenceLine * height / 2), 0),
        red(static_cast<std::size_t>(differenceLine * height / 2), 0) {}
  VideoPlanes target() {
    return VideoPlanes{luma.data(), lumaLine, blue.data(), differenceLine, red.data(), differenceLine};
  }
  int lumaLine, differenceLine;
  std::vector<std::uint8_t> luma, blue, red;
};

struct ColourCase {
  const char* name;
  std::uint32_t rgb;
  int luma, blue, red;
};

class VideoPlanesTest : public ::testing::TestWithParam<ColourCase> {};

// The BT.709 limited-range values every player turns back into the colour.
TEST_P(VideoPlanesTest, AnEvenColourHasItsStandardValues) {
  const auto& row = GetParam();
  constexpr int width = 38, height = 6, padding = 4;
  // Lines longer than the picture, and a fourth byte that is not opaque, as the server leaves it.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>((width + padding) * height), 0x5a000000u | row.rgb);
  Planes planes(width, height);

  toVideoPlanes(reinterpret_cast<const std::uint8_t*>(pixels.data()), (width + padding) * 4, width, height,
                planes.target());

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) EXPECT_NEAR(planes.luma[y * planes.lumaLine + x], row.luma, 1) << x << "," << y;
    // Past the picture's width the line is left alone.
    EXPECT_EQ(planes.luma[y * planes.lumaLine + width], 0);
  }
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      EXPECT_NEAR(planes.blue[y * planes.differenceLine + x], row.blue, 1) << x << "," << y;
      EXPECT_NEAR(planes.red[y * planes.differenceLine + x], row.red, 1) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, VideoPlanesTest,
    ::testing::Values(ColourCase{"white", 0xffffff, 235, 128, 128}, ColourCase{"black", 0x000000, 16, 128, 128},
                      ColourCase{"red", 0xff0000, 63, 102, 240}, ColourCase{"green", 0x00ff00, 173, 42, 26},
                      ColourCase{"blue", 0x0000ff, 32, 240, 118}, ColourCase{"grey", 0x808080, 126, 128, 128}),
    VorellTest::CaseName());

TEST(VideoPlanes, EachColourDifferenceIsTheMeanOfItsBlockAndBrightnessStaysPerPixel) {
  // Two blocks: the first with one white pixel among black ones, the second red over blue.
  constexpr int width = 4, height = 2;
  const std::uint32_t pixels[height][width] = {{0xffffff, 0x000000, 0xff0000, 0xff0000},
                                               {0x000000, 0x000000, 0x0000ff, 0x0000ff}};
  Planes planes(width, height);

  toVideoPlanes(reinterpret_cast<const std::uint8_t*>(pixels), width * 4, width, height, planes.target());

  EXPECT_EQ(planes.luma[0], 235);
  EXPECT_EQ(planes.luma[1], 16);
  EXPECT_EQ(planes.luma[planes.lumaLine], 16);
  EXPECT_NEAR(planes.luma[2], 63, 1);
  EXPECT_NEAR(planes.luma[planes.lumaLine + 2], 32, 1);
  // Grey has no colour difference, whatever its brightness.
  EXPECT_EQ(planes.blue[0], 128);
  EXPECT_EQ(planes.red[0], 128);
  // Half red, half blue: the mean of their values.
  EXPECT_NEAR(planes.blue[1], (102 + 240) / 2, 1);
  EXPECT_NEAR(planes.red[1], (240 + 118) / 2, 1);
}

}  // namespace
