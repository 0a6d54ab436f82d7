/*
 * Checks that a picture's scale comes from the resolution recorded in its own bytes. A table
 * encodes small pictures in several formats and resolutions, and a second test patches JPEG header
 * bytes by hand to reach other units and broken headers.
 */
#include "VorellCore/Document/PictureResolution.h"
#include "tests/VorellCore/Document/PictureFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;

namespace {

struct ResolutionCase {
  const char* name;
  const char* format;
  double dotsPerInch;  // 0: none recorded
  // Dots per inch over 72, rounded, and at least 1: 108 / 72 = 1.5 gives 2, 90 / 72 = 1.25 gives
  // 1, and 60 still gives 1.
  double expectedScale;
};

class PictureResolutionScale : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(PictureResolutionScale, ComesFromTheFilesOwnResolution) {
  const auto& row = GetParam();
  const int dotsPerMetre = static_cast<int>(std::lround(row.dotsPerInch / 0.0254));
  const auto bytes = VorellTest::pictureBytes(8, 8, row.format, dotsPerMetre);

  const double scale = PictureResolution::scaleFor(PictureResolution::dotsPerInch(bytes));

  EXPECT_EQ(scale, row.expectedScale);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureResolutionScale,
    ::testing::Values(ResolutionCase{"png144", "PNG", 144, 2}, ResolutionCase{"png108", "PNG", 108, 2},
                      ResolutionCase{"png90", "PNG", 90, 1}, ResolutionCase{"png72", "PNG", 72, 1},
                      ResolutionCase{"png60", "PNG", 60, 1}, ResolutionCase{"png216", "PNG", 216, 3},
                      ResolutionCase{"pngNone", "PNG", 0, 1}, ResolutionCase{"jpeg144", "JPEG", 144, 2},
                      ResolutionCase{"jpeg90", "JPEG", 90, 1}, ResolutionCase{"jpegNone", "JPEG", 0, 1},
                      ResolutionCase{"bmpHasNoneOfItsOwn", "BMP", 144, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PictureResolution, ReadsDensityInCentimetresAndIgnoresAspectOnlyOrBrokenHeaders) {
  auto jpeg = VorellTest::pictureBytes(8, 8, "JPEG", 5669);
  ASSERT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
  auto centimetres = jpeg;
  // Byte 13 is the JFIF unit: 2 for dots a centimetre, 0 for an aspect ratio only. Bytes 14 and 15
  // are the density across, high byte first, so 57 * 2.54 = 144.78 dots an inch.
  centimetres[13] = 2;
  centimetres[14] = 0;
  centimetres[15] = 57;
  auto aspectOnly = jpeg;
  aspectOnly[13] = 0;

  EXPECT_NEAR(*PictureResolution::dotsPerInch(centimetres), 144.78, 1e-9);
  EXPECT_EQ(PictureResolution::dotsPerInch(aspectOnly), std::nullopt);
  // Nine bytes end inside the JFIF name, before any density.
  EXPECT_EQ(PictureResolution::dotsPerInch(jpeg.substr(0, 9)), std::nullopt);
  EXPECT_EQ(PictureResolution::dotsPerInch(VorellTest::headerOnlyPng(4, 4)), std::nullopt);
  EXPECT_EQ(PictureResolution::dotsPerInch(""), std::nullopt);
}

}  // namespace
