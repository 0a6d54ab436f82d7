/*
 * Checks the rules behind the recording toolbar: reading a typed size, showing the elapsed time,
 * dimming the live light and choosing where the panel stands. They are plain functions of their
 * arguments, with the time passed in rather than read from a clock. Placement has y pointing
 * upwards, so the y of a rectangle is its lower edge and a resulting point is the panel's lower
 * left corner.
 */
#include "VorellCore/Recording/RecordingToolbarRules.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;
namespace Rules = RecordingToolbarRules;

namespace {

struct SideCase {
  const char* name;
  const char* text;
  std::optional<std::int64_t> expected;
};

class TypedSideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(TypedSideTest, ReadsOnlyASignAndDigitsWithinSixtyFourBits) {
  const SideCase& row = GetParam();

  EXPECT_EQ(Rules::parseSide(row.text), row.expected);
}

// One sign may stand before at least one ASCII digit. Spaces, units and full-width digits void the
// whole text instead of being skipped. A number out of range gives nothing rather than the nearest
// limit: 2^63 − 1 passes, 2^63 does not, and −2^63 still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedSideTest,
    ::testing::Values(SideCase{"plain", "640", 640}, SideCase{"plus", "+640", 640}, SideCase{"minus", "-5", -5},
                      SideCase{"zero", "0", 0}, SideCase{"leadingSpace", " 640", std::nullopt},
                      SideCase{"trailingSpace", "640 ", std::nullopt}, SideCase{"unit", "640px", std::nullopt},
                      SideCase{"empty", "", std::nullopt}, SideCase{"loneSign", "+", std::nullopt},
                      SideCase{"twoSigns", "+-5", std::nullopt}, SideCase{"fullWidthDigits", "６４０", std::nullopt},
                      SideCase{"largest", "9223372036854775807", 9223372036854775807},
                      SideCase{"twoToTheSixtyThird", "9223372036854775808", std::nullopt},
                      SideCase{"smallest", "-9223372036854775808", INT64_MIN}),
    VorellTest::CaseName{});

// Zero and −5 are readable as single sides, yet they make no size here. One bad side voids the
// pair.
TEST(TypedSizeTest, TakesTwoPositiveSidesAndNothingElse) {
  EXPECT_EQ(Rules::typedSize("1280", "+720"), (PixelSize{1280, 720}));
  EXPECT_EQ(Rules::typedSize("1280", ""), std::nullopt) << "a valid width with an empty height";
  EXPECT_EQ(Rules::typedSize("0", "720"), std::nullopt);
  EXPECT_EQ(Rules::typedSize("1280", "-5"), std::nullopt);
  EXPECT_EQ(Rules::typedSize("99999999999999999999", "720"), std::nullopt);
  // No upper bound here: the screen decides.
  EXPECT_EQ(Rules::typedSize("9223372036854775807", "1"), (PixelSize{INT64_MAX, 1}));
}

// Minutes run on past 59: 3725 seconds are 62 × 60 + 5, so 62:05. Fractions are dropped, and a
// negative time shows as zero.
TEST(RecordingTimeTest, ShowsWholeMinutesAndSecondsWithoutHours) {
  EXPECT_EQ(Rules::timeText(0), "0:00");
  EXPECT_EQ(Rules::timeText(59.9), "0:59");
  EXPECT_EQ(Rules::timeText(60), "1:00");
  EXPECT_EQ(Rules::timeText(3600), "60:00");
  EXPECT_EQ(Rules::timeText(3725), "62:05");
  EXPECT_EQ(Rules::timeText(-3), "0:00");
}

// Only the fraction of the second counts: 61.5 leaves 0.5, where the dim half already begins. When
// paused, the light stays full at 0.6, where it would otherwise be 0.35.
TEST(RecordingTimeTest, TheLiveLightDimsForTheSecondHalfOfEverySecondUnlessPaused) {
  EXPECT_EQ(Rules::indicatorAlpha(false, 0.4), 1.0);
  EXPECT_EQ(Rules::indicatorAlpha(false, 0.6), 0.35);
  EXPECT_EQ(Rules::indicatorAlpha(false, 1.2), 1.0);
  EXPECT_EQ(Rules::indicatorAlpha(false, 61.5), 0.35);
  EXPECT_EQ(Rules::indicatorAlpha(true, 0.6), 1.0);
}

struct PlaceCase {
  const char* name;
  QRectF region;  // y upwards
  QSizeF panel;
  QPointF expected;
};

class RecordingToolbarPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// A screen of 1440 × 900 whose usable frame leaves 25 points for a panel at the top.
const QRectF visible(0, 0, 1440, 875);

TEST_P(RecordingToolbarPlaceTest, StandsUnderAboveOrInsideTheArea) {
  const PlaceCase& row = GetParam();

  EXPECT_EQ(Rules::placeToolbar(row.panel, visible, row.region), row.expected);
}

// A gap of 4 points parts the panel from the area's edge. In the first row x is 700 − 260 = 440
// and y is 300 − 52 − 4 = 244. In the second the same sum gives −36, below the frame, so the panel
// goes above, at 420 + 4 = 424. Sideways it keeps 8 points from the frame, so x is at most 1440 −
// 520 − 8 = 912.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingToolbarPlaceTest,
    ::testing::Values(PlaceCase{"under", QRectF(400, 300, 600, 400), QSizeF(520, 52), QPointF(440, 244)},
                      // Near the bottom of the screen: above the area.
                      PlaceCase{"above", QRectF(400, 20, 600, 400), QSizeF(520, 52), QPointF(440, 424)},
                      // As high as the screen: inside its lower edge.
                      PlaceCase{"inside", QRectF(400, 0, 600, 900), QSizeF(520, 52), QPointF(440, 4)},
                      PlaceCase{"leftEdge", QRectF(0, 300, 100, 100), QSizeF(520, 52), QPointF(8, 244)},
                      PlaceCase{"rightEdge", QRectF(1400, 300, 40, 100), QSizeF(520, 52), QPointF(912, 244)},
                      // Wider than the usable frame minus 16: 8 points inside its right side.
                      PlaceCase{"widerThanTheScreen", QRectF(400, 300, 600, 400), QSizeF(1430, 52), QPointF(2, 244)}),
    VorellTest::CaseName{});

struct AsideCase {
  const char* name;
  QRectF region;  // y upwards
  std::vector<QRectF> others;
  QPointF expected;
};

class RecordingToolbarAsideTest : public ::testing::TestWithParam<AsideCase> {};

// The panel size and the first screen's usable frame are the same for all rows; only the area and
// the other screens vary.
TEST_P(RecordingToolbarAsideTest, GoesToAnotherScreenOnlyWhenItWouldStandInsideTheArea) {
  const AsideCase& row = GetParam();

  EXPECT_EQ(Rules::placeToolbarAside(QSizeF(520, 52), visible, row.region, row.others), row.expected);
}

// A second screen of 1280 × 800 to the left of the first.
const QRectF left(-1280, 100, 1280, 800);

// An area as large as the screen leaves no room under or above it, so the panel moves to the left
// screen, at −640 − 260 = −900 and 4 points above that screen's lower edge of 100. The left screen
// touches the area at x = 0 without overlapping it, which does not rule it out. Unfit screens are
// passed over, and when none is left the panel stands inside the area.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingToolbarAsideTest,
    ::testing::Values(
        AsideCase{"roomUnderTheArea", QRectF(400, 300, 600, 400), {left}, QPointF(440, 244)},
        AsideCase{"wholeScreen", QRectF(0, 0, 1440, 900), {left}, QPointF(-900, 104)},
        AsideCase{"wholeScreenAlone", QRectF(0, 0, 1440, 900), {}, QPointF(460, 4)},
        // A screen too small for the panel, then one the area reaches into.
        AsideCase{"noOtherScreenHoldsIt",
                  QRectF(0, 0, 1440, 900),
                  {QRectF(-300, 0, 300, 200), QRectF(1000, 0, 1280, 800)},
                  QPointF(460, 4)},
        AsideCase{"secondOtherScreen", QRectF(0, 0, 1440, 900), {QRectF(-300, 0, 300, 200), left}, QPointF(-900, 104)}),
    VorellTest::CaseName{});

}  // namespace
