/*
 * Checks the geometry of a scissors mark and the icon layers drawn from one of its halves.
 * ScissorsMark::halves takes a weight and a shut amount and gives two halves in unit coordinates,
 * mirrored about x = 0.5. scissorsHalfArt turns one half into ring, arm and blade layers on a
 * 24-unit grid, and parseIconPath reads the path texts back so that their points can be compared
 * as numbers.
 */
#include "VorellCore/Icons/IconPath.h"
#include "VorellCore/Icons/ScissorsMark.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;

namespace {

TEST(ScissorsMark, WeightOneGivesTheBaseGeometry) {
  const auto halves = ScissorsMark::halves(1, 0);

  const auto& first = halves[0];
  EXPECT_DOUBLE_EQ(first.radius, 0.132);
  EXPECT_NEAR(first.hole, 0.0581, 0.0001);
  EXPECT_DOUBLE_EQ(first.armWidth, 0.085);
  EXPECT_DOUBLE_EQ(first.bladeShort, 0.092);
  // An upright blade is at 90 degrees; fully open at weight 1, the two lean 17 degrees either way,
  // to 73 and 107.
  EXPECT_DOUBLE_EQ(first.bladeTurned, 90 - 17);
  EXPECT_DOUBLE_EQ(halves[1].bladeTurned, 90 + 17);
  // The ring spread of 35.7 degrees places the rings.
  EXPECT_NEAR(first.ring.x, 0.5 + 0.27 * std::cos((270 - 35.7) * 3.14159265358979323846 / 180), 1e-12);
}

// The shut amount is held to 0 through 1, so -3 acts as 0 and 7 as 1. At 1 the lean is gone and
// both blades coincide.
TEST(ScissorsMark, ShutIsClampedAndClosesTheBlades) {
  EXPECT_EQ(ScissorsMark::halves(1.2, -3), ScissorsMark::halves(1.2, 0));
  EXPECT_EQ(ScissorsMark::halves(1.2, 7), ScissorsMark::halves(1.2, 1));

  const auto shut = ScissorsMark::halves(1.35, 1);

  EXPECT_DOUBLE_EQ(shut[0].bladeTurned, 90);
  EXPECT_DOUBLE_EQ(shut[1].bladeTurned, 90);
  EXPECT_NEAR(shut[0].blade.x, shut[1].blade.x, 1e-12);
  EXPECT_NEAR(shut[0].blade.y, shut[1].blade.y, 1e-12);
}

TEST(ScissorsMark, HalvesAreMirrorImages) {
  for (double weight : {0.8, 1.0, 1.35, 2.0}) {
    const auto halves = ScissorsMark::halves(weight, 0.3);
    // Mirroring makes paired x values add up to 1 and paired angles to 180, while y stays equal.
    EXPECT_NEAR(halves[0].ring.x, 1 - halves[1].ring.x, 1e-12);
    EXPECT_NEAR(halves[0].ring.y, halves[1].ring.y, 1e-12);
    EXPECT_NEAR(halves[0].armTo.x, 1 - halves[1].armTo.x, 1e-12);
    EXPECT_NEAR(halves[0].blade.x, 1 - halves[1].blade.x, 1e-12);
    EXPECT_NEAR(halves[0].bladeTurned, 180 - halves[1].bladeTurned, 1e-12);
  }
}

TEST(ScissorsMark, IconArtOfTheFirstHalfAtBrandWeight) {
  const auto layers = scissorsHalfArt(ScissorsMark::halves(1.35, 0)[0]);

  const auto ring = parseIconPath(layers[0].path);
  const auto arm = parseIconPath(layers[1].path);
  const auto blade = parseIconPath(layers[2].path);
  ASSERT_TRUE(ring && arm && blade);
  // Outer circle starts at angle 0: centre (7.898, 18.697) plus radius 3.6115.
  EXPECT_NEAR(ring->front().to.x, 7.898 + 3.6115, 0.002);
  EXPECT_NEAR(ring->front().to.y, 18.697, 0.002);
  // The hole's circle starts at its own angle 0 after the outer one closes.
  EXPECT_NEAR((*ring)[6].to.x, 7.898 + 1.352, 0.002);
  // Ring and hole share one path of six commands each, which is why the hole starts at index 6.
  EXPECT_EQ(ring->size(), 12u);
  EXPECT_EQ(layers[1].path, "M12 13.68 L9.864 16.292");
  // The stroke follows the weight: 0.085 * 1.35 * 24 = 2.754.
  EXPECT_EQ(layers[1].paint, IconArt::Paint(IconArt::Stroke{2.754, 1}));
  EXPECT_NEAR(blade->front().to.x, 16.777, 0.001);
  EXPECT_NEAR(blade->front().to.y, 1.891, 0.001);
  EXPECT_EQ(layers[0].paint, IconArt::Paint(IconArt::Fill{1}));
}

}  // namespace
