/*
 * Checks the opacity that follows from an age and a lifetime, in one table of numbers.
 */
#include "VorellCore/Recording/ScreenDrawFade.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vorell;

namespace {

struct FadeCase {
  double age;
  double lifetime;
  double opacity;
};

class ScreenDrawFadeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(ScreenDrawFadeTest, StaysWholeThenFallsLinearlyToNothingAtTheEndOfItsLife) {
  const FadeCase& row = GetParam();

  EXPECT_NEAR(ScreenDrawFade::opacity(row.age, row.lifetime), row.opacity, 1e-9)
      << "age " << row.age << " of a life of " << row.lifetime;
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Lifetimes, ScreenDrawFadeTest,
                         ::testing::Values(FadeCase{0, 5, 1}, FadeCase{4.4, 5, 1}, FadeCase{4.7, 5, 0.5},
                                           FadeCase{5, 5, 0}, FadeCase{6, 5, 0}, FadeCase{0, 0.3, 1},
                                           FadeCase{0.15, 0.3, 0.5}, FadeCase{0.3, 0.3, 0}, FadeCase{100, 0, 1},
                                           FadeCase{3, -1, 1}, FadeCase{3, notANumber, 1}, FadeCase{-2, 5, 1}));

}  // namespace
