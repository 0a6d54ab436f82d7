/*
 * Checks the arithmetic behind zooming: stepping through fixed scales, turning wheel movement into
 * a factor, fitting content into a view and mapping scales to a slider. The functions take plain
 * numbers and return the result, so the tables need no window. Scales are bounded by 0.05 and 8
 * throughout, and several rows sit on or beyond these limits. The last tests cover the separate
 * choice of whether a wheel event zooms at all.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/ZoomScale.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct StepCase {
  const char* name;
  double scale;
  double up;
  double down;
};

class ZoomSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ZoomSteps, StepToTheNextStepAboveAndBelow) {
  const auto& row = GetParam();

  EXPECT_DOUBLE_EQ(ZoomScale::stepUp(row.scale), row.up);
  EXPECT_DOUBLE_EQ(ZoomScale::stepDown(row.scale), row.down);
}

// A scale within about one percent of a step counts as that step. So 0.996 is taken as 1 and goes
// up to 1.25; without the tolerance it would creep to 1 and the press would seem to do nothing.
// Beyond the limits both directions lead back to the nearest limit, as 20 gives 8 either way.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomSteps,
                         ::testing::Values(StepCase{"AtMaximum", 8, 8, 6}, StepCase{"AtMinimum", 0.05, 0.1, 0.05},
                                           StepCase{"AtActualSize", 1, 1.25, 0.75},
                                           StepCase{"JustBelowAStepCountsAsIt", 0.996, 1.25, 0.75},
                                           StepCase{"WithinOnePercentOfTwoThirds", 0.665, 0.75, 0.5},
                                           StepCase{"BetweenSteps", 0.4, 0.5, 0.33}, StepCase{"AboveMaximum", 20, 8, 8},
                                           StepCase{"BelowMinimum", 0.01, 0.05, 0.05}),
                         VorellTest::CaseName{});

struct WheelCase {
  const char* name;
  bool precise;
  int stepPercent;
  double scale;
  double delta;
  double expected;
};

class WheelZooming : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelZooming, ScalesByTheStepPerNotch) {
  const auto& row = GetParam();

  EXPECT_NEAR(ZoomScale::afterWheel(row.precise, row.stepPercent, row.scale, row.delta), row.expected, 1e-9);
}

// Negative deltas enlarge. Without precise deltas only the sign counts, so -3 and -40 both give
// 1.1; with them 12 units make one step, so 6 units at 25 percent give 1.25 to the power -0.5,
// about 0.894. Zooming out divides by the factor, so a notch in and a notch out cancel. A zero
// delta returns the scale before any clamping, hence 12 stays 12.
INSTANTIATE_TEST_SUITE_P(Cases, WheelZooming,
                         ::testing::Values(WheelCase{"NotchInwards", false, 10, 1, -3, 1.1},
                                           WheelCase{"NotchOutwards", false, 10, 1, 3, 1 / 1.1},
                                           WheelCase{"NotchSizeDoesNotMatter", false, 10, 1, -40, 1.1},
                                           WheelCase{"PreciseTwelveUnitsMakeOneStep", true, 10, 1, -12, 1.1},
                                           WheelCase{"PreciseHalfStep", true, 25, 1, 6, std::pow(1.25, -0.5)},
                                           WheelCase{"StaysAtMaximum", false, 10, 8, -3, 8},
                                           WheelCase{"StaysAtMinimum", false, 10, 0.05, 3, 0.05},
                                           WheelCase{"NoDeltaLeavesEvenAnOutOfRangeScale", false, 10, 12, 0, 12}),
                         VorellTest::CaseName{});

struct FitCase {
  const char* name;
  bool enlarges;
  double contentWidth;
  double contentHeight;
  double margin;
  double expected;
};

class ZoomFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(ZoomFitting, FitsContentIntoAnEightHundredBySixHundredView) {
  const auto& row = GetParam();

  EXPECT_DOUBLE_EQ(ZoomScale::fitScale(row.enlarges, row.contentWidth, row.contentHeight, 800, 600, row.margin),
                   row.expected);
}

// The tighter side decides: 100 by 100 could grow 8 times in width but only 6 in height, so 6 is
// expected. The margin is taken off both sides, 800 - 20 = 780. Content without a positive size
// gives 1, even where enlarging is allowed.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomFitting,
                         ::testing::Values(FitCase{"LargePicture", false, 4000, 3000, 0, 0.2},
                                           FitCase{"SmallPictureStaysActualSize", false, 100, 100, 0, 1},
                                           FitCase{"SmallPictureEnlarged", true, 100, 100, 0, 6},
                                           FitCase{"MarginOnEverySide", false, 780, 580, 10, 1},
                                           FitCase{"EmptyContent", false, 0, 100, 0, 1},
                                           FitCase{"NegativeContent", true, 100, -5, 0, 1},
                                           FitCase{"HugePictureClampsToMinimum", false, 100000, 100000, 0, 0.05}),
                         VorellTest::CaseName{});

TEST(ZoomScale, FitRectCentresTheLargestRectangleOnWholePoints) {
  // The first argument is width divided by height: 2 in a square of 100 gives 100 by 50, with 25
  // left above and below.
  EXPECT_EQ(ZoomScale::fitRect(2, QRectF(0, 0, 100, 100), 0), QRectF(0, 25, 100, 50));
  EXPECT_EQ(ZoomScale::fitRect(0.5, QRectF(0, 0, 100, 100), 10), QRectF(30, 10, 40, 80));
  // The exact height is 101 * 9 / 16 = 56.8, rounded to 57, and the top edge falls on 22.
  EXPECT_EQ(ZoomScale::fitRect(16.0 / 9, QRectF(0, 0, 101, 101), 0), QRectF(0, 22, 101, 57));
  EXPECT_EQ(ZoomScale::fitRect(0, QRectF(0, 0, 100, 100), 0), QRectF());
  // A margin of 5 on both sides uses up all 10 points, so nothing is left to fit into.
  EXPECT_EQ(ZoomScale::fitRect(1, QRectF(0, 0, 10, 10), 5), QRectF());
}

TEST(ZoomScale, SliderIsLogarithmicAndInvertible) {
  EXPECT_DOUBLE_EQ(ZoomScale::sliderPosition(0.05), 0);
  EXPECT_DOUBLE_EQ(ZoomScale::sliderPosition(0.01), 0);
  EXPECT_DOUBLE_EQ(ZoomScale::sliderPosition(8), 1);
  EXPECT_DOUBLE_EQ(ZoomScale::sliderPosition(30), 1);
  // Halfway on a logarithmic slider is the geometric mean of the limits, the square root of 0.05 *
  // 8 = 0.4.
  EXPECT_NEAR(ZoomScale::scaleAtSliderPosition(0.5), 0.632, 0.001);
  EXPECT_DOUBLE_EQ(ZoomScale::scaleAtSliderPosition(-1), 0.05);
  EXPECT_DOUBLE_EQ(ZoomScale::scaleAtSliderPosition(2), 8);
  for (double scale : ZoomScale::steps) {
    EXPECT_NEAR(ZoomScale::scaleAtSliderPosition(ZoomScale::sliderPosition(scale)), scale, 1e-9);
  }
}

struct WheelModeCase {
  const char* name;
  WheelZoom mode;
  bool option;
  bool command;
  bool shift;
  bool trackpad;
  bool zooms;
};

class WheelZoomModes : public ::testing::TestWithParam<WheelModeCase> {};

TEST_P(WheelZoomModes, DecideWhetherTheWheelZooms) {
  const auto& row = GetParam();

  EXPECT_EQ(wheelZooms(row.mode, row.option, row.command, row.shift, row.trackpad), row.zooms);
}

// In the `always` mode Shift or a trackpad turns zooming off. The two key modes look for their own
// key, and the rows with that key held zoom despite a trackpad or Shift.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelZoomModes,
    ::testing::Values(WheelModeCase{"AlwaysPlainWheel", WheelZoom::always, false, false, false, false, true},
                      WheelModeCase{"AlwaysWithShiftScrolls", WheelZoom::always, false, false, true, false, false},
                      WheelModeCase{"AlwaysTrackpadScrolls", WheelZoom::always, false, false, false, true, false},
                      WheelModeCase{"AltHeld", WheelZoom::alt, true, false, false, true, true},
                      WheelModeCase{"OptionNotHeld", WheelZoom::alt, false, true, false, false, false},
                      WheelModeCase{"CtrlHeld", WheelZoom::ctrl, false, true, true, false, true},
                      WheelModeCase{"CommandNotHeld", WheelZoom::ctrl, true, false, false, false, false}),
    VorellTest::CaseName{});

TEST(WheelZoom, RawTextsAreExactAndCaseSensitive) {
  // The texts for `alt` and `ctrl` differ from the enumerator names, so renaming an enumerator
  // must leave its text alone.
  EXPECT_EQ(wheelZoomFromRaw("always"), WheelZoom::always);
  EXPECT_EQ(wheelZoomFromRaw("option"), WheelZoom::alt);
  EXPECT_EQ(wheelZoomFromRaw("command"), WheelZoom::ctrl);
  EXPECT_EQ(wheelZoomFromRaw("Always"), std::nullopt);
  EXPECT_EQ(wheelZoomFromRaw(""), std::nullopt);
}

}  // namespace
