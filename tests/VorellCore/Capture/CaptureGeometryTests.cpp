/*
 * Checks the arithmetic that places a capture on the displays: finding the display, moving between
 * global and display coordinates, rounding to pixels, flipping the vertical axis and limiting the
 * size. Nearly all of it is table-driven: a row struct holds inputs and the expected result, one
 * parameterised test reads a row, and the instantiation below it lists the rows. Apart from the
 * flip tests, y grows downwards and a display may lie at negative coordinates. An empty optional
 * stands for a target or point that no display holds.
 */
#include "VorellCore/Capture/CaptureMetrics.h"
#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/ScreenLayout.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// A wide primary at scale 2 with a smaller display to its right at scale 1.
const std::vector<Display> sideBySide{{1, QRectF(0, 0, 1440, 900), 2.0}, {2, QRectF(1440, 0, 1280, 1024), 1.0}};
// The second display above-left of the primary (negative coordinates).
const std::vector<Display> aboveLeft{{7, QRectF(0, 0, 1920, 1080), 1.0}, {8, QRectF(-1000, -800, 1000, 800), 2.0}};
// Two equal displays, for ties.
const std::vector<Display> twins{{1, QRectF(0, 0, 1000, 800), 1.0}, {2, QRectF(1000, 0, 1000, 800), 1.0}};

// The rectangle is measured from the corner of the display it names, not in global coordinates.
struct Expected {
  std::uint32_t displayID;
  QRectF rect;
};

struct OnDisplayCase {
  const char* name;
  std::vector<Display> displays;
  CaptureTarget target;
  std::optional<Expected> expected;
  // GoogleTest finds this friend by argument lookup and prints the row's name in a failure instead
  // of its raw bytes.
  friend void PrintTo(const OnDisplayCase& row, std::ostream* out) { *out << row.name; }
};

class OnDisplayTest : public ::testing::TestWithParam<OnDisplayCase> {};

TEST_P(OnDisplayTest, FindsTheDisplayAndTheRectangleOnIt) {
  const auto& row = GetParam();

  const auto placement = row.target.onDisplay(row.displays);

  // Stops the test on a mismatch, so the lines below never read an empty placement.
  ASSERT_EQ(placement.has_value(), row.expected.has_value());
  if (!placement) return;
  EXPECT_EQ(placement->display.id, row.expected->displayID);
  // QRectF's own comparison allows for tiny rounding differences, so this is not a bit-for-bit
  // check.
  EXPECT_EQ(placement->rect, row.expected->rect);
}

// A region keeps its rectangle, while a window goes to the display holding its largest part and is
// cut to it. From x 950 to 1150 it has 50 points on the first twin and 150 on the second, so the
// second wins. From 900 to 1100 both hold 100, and the display listed first wins, whatever its id.
// In negative space, -300 becomes 700 and -200 becomes 600 on a display starting at -1000, -800;
// the 300 by 200 part there beats the 100 by 100 part on the primary. Touching an edge covers no
// area and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OnDisplayTest,
    ::testing::Values(
        OnDisplayCase{"regionKeepsItsRect", sideBySide, CaptureTarget::region(2, QRectF(10, 20, 30, 40)),
                      Expected{2, QRectF(10, 20, 30, 40)}},
        OnDisplayCase{"regionOfUnpluggedDisplay", sideBySide, CaptureTarget::region(9, QRectF(0, 0, 5, 5)),
                      std::nullopt},
        OnDisplayCase{"wholeDisplayAtOrigin", sideBySide, CaptureTarget::display(2),
                      Expected{2, QRectF(0, 0, 1280, 1024)}},
        OnDisplayCase{"unpluggedDisplay", sideBySide, CaptureTarget::display(3), std::nullopt},
        OnDisplayCase{"windowOnSecondDisplay", sideBySide, CaptureTarget::window(5, QRectF(1500, 100, 200, 100)),
                      Expected{2, QRectF(60, 100, 200, 100)}},
        OnDisplayCase{"tieKeepsEarlierDisplay", twins, CaptureTarget::window(5, QRectF(900, 100, 200, 100)),
                      Expected{1, QRectF(900, 100, 100, 100)}},
        OnDisplayCase{"tieWithFirstDisplayListedSecond", std::vector<Display>{twins[1], twins[0]},
                      CaptureTarget::window(5, QRectF(900, 100, 200, 100)), Expected{2, QRectF(0, 100, 100, 100)}},
        OnDisplayCase{"largerPartWins", twins, CaptureTarget::window(5, QRectF(950, 0, 200, 100)),
                      Expected{2, QRectF(0, 0, 150, 100)}},
        OnDisplayCase{"windowAboveLeftInNegativeSpace", aboveLeft,
                      CaptureTarget::window(5, QRectF(-300, -200, 400, 300)), Expected{8, QRectF(700, 600, 300, 200)}},
        OnDisplayCase{"windowMeetingNoDisplay", twins, CaptureTarget::window(5, QRectF(5000, 0, 100, 100)),
                      std::nullopt},
        OnDisplayCase{"windowTouchingOnlyAnEdge", twins, CaptureTarget::window(5, QRectF(2000, 0, 100, 100)),
                      std::nullopt},
        OnDisplayCase{"windowWithNoDisplays", std::vector<Display>{}, CaptureTarget::window(5, QRectF(0, 0, 10, 10)),
                      std::nullopt}),
    VorellTest::CaseName());

// There is no display list in the row because all rows use the side-by-side layout.
struct GlobalRectCase {
  const char* name;
  CaptureTarget target;
  std::optional<QRectF> expected;
  friend void PrintTo(const GlobalRectCase& row, std::ostream* out) { *out << row.name; }
};

class GlobalRectTest : public ::testing::TestWithParam<GlobalRectCase> {};

TEST_P(GlobalRectTest, GivesTheCoveredGlobalRectangle) {
  const auto& row = GetParam();

  EXPECT_EQ(row.target.globalRect(sideBySide), row.expected);
}

// A region is moved by its display's origin, so x 10 on display 2 becomes 1450. A window already
// has global coordinates and keeps its whole frame, even the 50 points above the displays, where
// onDisplay would cut it. Regions and displays depend on finding the id, so the unknown id 4 gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobalRectTest,
    ::testing::Values(GlobalRectCase{"regionMovedByDisplayOrigin", CaptureTarget::region(2, QRectF(10, 20, 30, 40)),
                                     QRectF(1450, 20, 30, 40)},
                      GlobalRectCase{"windowKeepsWholeFrame", CaptureTarget::window(1, QRectF(1400, -50, 200, 100)),
                                     QRectF(1400, -50, 200, 100)},
                      GlobalRectCase{"displayFrame", CaptureTarget::display(2), QRectF(1440, 0, 1280, 1024)},
                      GlobalRectCase{"regionOfUnpluggedDisplay", CaptureTarget::region(4, QRectF(0, 0, 1, 1)),
                                     std::nullopt},
                      GlobalRectCase{"unpluggedDisplay", CaptureTarget::display(4), std::nullopt}),
    VorellTest::CaseName());

struct DisplayAtCase {
  const char* name;
  std::vector<Display> displays;
  QPointF point;
  std::optional<std::uint32_t> expected;
  friend void PrintTo(const DisplayAtCase& row, std::ostream* out) { *out << row.name; }
};

class DisplayAtTest : public ::testing::TestWithParam<DisplayAtCase> {};

// Order in the list matters when displays overlap, since the first match is the answer.
TEST_P(DisplayAtTest, FindsTheFirstDisplayHoldingThePoint) {
  const auto& row = GetParam();

  const auto found = ScreenLayout::displayAt(row.point, row.displays);

  ASSERT_EQ(found.has_value(), row.expected.has_value());
  if (found) {
    EXPECT_EQ(found->id, *row.expected);
  }
}

// Left and top edges belong to a display, right and bottom edges do not. So x 1440 falls on the
// second display and 1439.99 on the first, and y 900 is already below a display 900 high.
// QRectF::contains counts all its edges as inside, so used alone it would give x 1440 to the left
// display. The point at 60, 60 lies on both overlapping displays and goes to the one listed first.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayAtTest,
    ::testing::Values(DisplayAtCase{"sharedEdgeGoesRight", sideBySide, QPointF(1440, 10), 2},
                      DisplayAtCase{"justLeftOfEdge", sideBySide, QPointF(1439.99, 10), 1},
                      DisplayAtCase{"topLeftCornerIsIn", sideBySide, QPointF(0, 0), 1},
                      DisplayAtCase{"bottomEdgeIsOut", sideBySide, QPointF(10, 900), std::nullopt},
                      DisplayAtCase{"belowShorterDisplayButOnTaller", sideBySide, QPointF(1500, 1000), 2},
                      DisplayAtCase{"negativeSpace", aboveLeft, QPointF(-1, -1), 8},
                      DisplayAtCase{
                          "overlapGoesToEarlier",
                          std::vector<Display>{{3, QRectF(0, 0, 100, 100), 1}, {4, QRectF(50, 50, 100, 100), 1}},
                          QPointF(60, 60), 3},
                      DisplayAtCase{"noDisplays", std::vector<Display>{}, QPointF(0, 0), std::nullopt}),
    VorellTest::CaseName());

TEST(ScreenLayoutTest, DisplayWithIDGivesTheFirstOfThatID) {
  // The two entries share an id and differ in scale, so the scale shows which one was returned.
  const std::vector<Display> displays{{5, QRectF(0, 0, 10, 10), 1}, {5, QRectF(10, 0, 10, 10), 2}};

  EXPECT_EQ(ScreenLayout::displayWithID(5, displays)->scale, 1);
  EXPECT_FALSE(ScreenLayout::displayWithID(6, displays));
}

struct PixelCase {
  const char* name;
  double scale;
  QRectF rect;
  // Origin and size are both in pixels here, each rounded after scaling.
  QRectF pixelRect;
  PixelSize pixelSize;
  friend void PrintTo(const PixelCase& row, std::ostream* out) { *out << row.name; }
};

class DisplayPixelTest : public ::testing::TestWithParam<PixelCase> {};

// Both functions must round alike, or an image's size would not match the pixel rectangle it was
// taken from.
TEST_P(DisplayPixelTest, RoundsHalvesAwayFromZero) {
  const auto& row = GetParam();
  const Display display{1, QRectF(0, 0, 2000, 2000), row.scale};

  EXPECT_EQ(display.pixelRect(row.rect), row.pixelRect);
  EXPECT_EQ(display.pixelSize(row.rect), row.pixelSize);
}

// At scale 2, 100.25 gives 200.5 and becomes 201, while 100.2 gives 200.4 and becomes 200. Below
// zero, -0.25 gives -0.5 and becomes -1, and -0.75 gives -1.5 and becomes -2. The size is rounded
// by itself, not taken from rounded edges: at scale 1.5 a width of 3 from x 1 gives 4.5 and so 5,
// whereas the edges at 2 and 6 would give 4.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayPixelTest,
    ::testing::Values(
        PixelCase{"quarterAtTwoRoundsUp", 2, QRectF(0, 0, 100.25, 100.25), QRectF(0, 0, 201, 201), {201, 201}},
        PixelCase{"fifthAtTwoRoundsDown", 2, QRectF(0, 0, 100.2, 100.2), QRectF(0, 0, 200, 200), {200, 200}},
        PixelCase{"originRoundsToo", 2, QRectF(10.25, 0.2, 1, 1), QRectF(21, 0, 2, 2), {2, 2}},
        PixelCase{"negativeHalfAwayFromZero", 2, QRectF(-0.25, -0.75, 3, 3), QRectF(-1, -2, 6, 6), {6, 6}},
        PixelCase{"scaleOneAndAHalf", 1.5, QRectF(1, 1, 3, 5), QRectF(2, 2, 5, 8), {5, 8}},
        PixelCase{"scaleOneUnchanged", 1, QRectF(3, 4, 5, 6), QRectF(3, 4, 5, 6), {5, 6}}),
    VorellTest::CaseName());

// Only the display's origin is taken off or added: -300 less -1000 is 700. The scale of 2 must not
// affect either direction, as both rectangles are in points.
TEST(DisplayTest, LocalAndGlobalRectanglesAreInverse) {
  const Display display{1, QRectF(-1000, -800, 1000, 800), 2};

  EXPECT_EQ(display.localRect(QRectF(-300, -200, 40, 50)), QRectF(700, 600, 40, 50));
  EXPECT_EQ(display.globalRect(QRectF(700, 600, 40, 50)), QRectF(-300, -200, 40, 50));
}

struct TargetEqualityCase {
  const char* name;
  CaptureTarget first;
  CaptureTarget second;
  bool equal;
  friend void PrintTo(const TargetEqualityCase& row, std::ostream* out) { *out << row.name; }
};

class TargetEqualityTest : public ::testing::TestWithParam<TargetEqualityCase> {};

// Equality has to be stricter than QRectF's own, and two targets of different kinds differ even
// when their numbers agree.
TEST_P(TargetEqualityTest, ComparesCaseIdAndExactRectangle) {
  const auto& row = GetParam();

  EXPECT_EQ(row.first == row.second, row.equal);
}

// The region and window share id 9 and the same rectangle, so only the kind separates them. The
// display and the region with id 3 also differ by kind, the region having an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetEqualityTest,
    ::testing::Values(TargetEqualityCase{"sameRegion", CaptureTarget::region(1, QRectF(1, 2, 3, 4)),
                                         CaptureTarget::region(1, QRectF(1, 2, 3, 4)), true},
                      // QRectF alone would call these equal.
                      TargetEqualityCase{"regionsApartByATrillionth", CaptureTarget::region(1, QRectF(1, 2, 3, 4)),
                                         CaptureTarget::region(1, QRectF(1, 2, 3, 4.000000000001)), false},
                      TargetEqualityCase{"regionOnOtherDisplay", CaptureTarget::region(1, QRectF(1, 2, 3, 4)),
                                         CaptureTarget::region(2, QRectF(1, 2, 3, 4)), false},
                      TargetEqualityCase{"windowFrameMoved", CaptureTarget::window(9, QRectF(0, 0, 10, 10)),
                                         CaptureTarget::window(9, QRectF(1, 0, 10, 10)), false},
                      TargetEqualityCase{"regionAgainstWindow", CaptureTarget::region(9, QRectF(0, 0, 10, 10)),
                                         CaptureTarget::window(9, QRectF(0, 0, 10, 10)), false},
                      TargetEqualityCase{"sameDisplay", CaptureTarget::display(3), CaptureTarget::display(3), true},
                      TargetEqualityCase{"displayAgainstRegion", CaptureTarget::display(3),
                                         CaptureTarget::region(3, QRectF()), false}),
    VorellTest::CaseName());

// The first rectangle has its origin at the bottom left with y growing upwards; the expected one
// has it at the top left with y growing downwards.
struct FlipCase {
  const char* name;
  QRectF bottomLeft;
  double primaryHeight;
  QRectF topLeft;
  friend void PrintTo(const FlipCase& row, std::ostream* out) { *out << row.name; }
};

class TopLeftRectTest : public ::testing::TestWithParam<FlipCase> {};

// A rectangle's new y is the primary height less its old y and its own height, because its upper
// edge becomes the origin. A single point has no height to take off, so it is only the primary
// height less y.
TEST_P(TopLeftRectTest, FlipsAgainstThePrimaryHeight) {
  const auto& row = GetParam();

  EXPECT_EQ(CaptureMetrics::topLeftRect(row.bottomLeft, row.primaryHeight), row.topLeft);
  EXPECT_EQ(CaptureMetrics::topLeftPoint(row.bottomLeft.topLeft(), row.primaryHeight),
            QPointF(row.bottomLeft.x(), row.primaryHeight - row.bottomLeft.y()));
}

// The window near the top gives 900 - 700 - 150 = 50. A display above the primary gives 900 - 900
// - 1024 = -1024, so negative results are normal. With a primary height of zero the sum still
// holds: 0 - 5 - 10 = -15.
INSTANTIATE_TEST_SUITE_P(
    Table, TopLeftRectTest,
    ::testing::Values(FlipCase{"primaryItself", QRectF(0, 0, 1440, 900), 900, QRectF(0, 0, 1440, 900)},
                      FlipCase{"windowNearTop", QRectF(100, 700, 300, 150), 900, QRectF(100, 50, 300, 150)},
                      FlipCase{"displayAbovePrimary", QRectF(0, 900, 1280, 1024), 900, QRectF(0, -1024, 1280, 1024)},
                      FlipCase{"noScreen", QRectF(5, 5, 10, 10), 0, QRectF(5, -15, 10, 10)}),
    VorellTest::CaseName());

struct ResolutionCase {
  const char* name;
  double dotsPerInch;
  double scale;
  friend void PrintTo(const ResolutionCase& row, std::ostream* out) { *out << row.name; }
};

class ScaleForResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

// The result is a whole number of at least 1, so later code can multiply or divide by it.
TEST_P(ScaleForResolutionTest, DividesBySeventyTwoAndRounds) {
  EXPECT_EQ(CaptureMetrics::scaleForResolution(GetParam().dotsPerInch), GetParam().scale);
}

// 108 / 72 is 1.5 and rounds up to 2, while 100 / 72 is about 1.39 and rounds down to 1. Zero and
// negative resolutions are raised to 1.
INSTANTIATE_TEST_SUITE_P(Table, ScaleForResolutionTest,
                         ::testing::Values(ResolutionCase{"standard", 72, 1}, ResolutionCase{"retina", 144, 2},
                                           ResolutionCase{"halfRoundsUp", 108, 2}, ResolutionCase{"below", 100, 1},
                                           ResolutionCase{"tripled", 216, 3}, ResolutionCase{"zeroIsAtLeastOne", 0, 1},
                                           ResolutionCase{"negativeIsAtLeastOne", -144, 1}),
                         VorellTest::CaseName());

struct PixelLimitCase {
  const char* name;
  double width;
  double height;
  bool exceeds;
  friend void PrintTo(const PixelLimitCase& row, std::ostream* out) { *out << row.name; }
};

class PixelLimitTest : public ::testing::TestWithParam<PixelLimitCase> {};

// Width and height are doubles, so the product is tested before any rounding to whole pixels.
TEST_P(PixelLimitTest, RefusesOnlyAboveTheLimit) {
  EXPECT_EQ(CaptureMetrics::exceedsMaximumPixels(GetParam().width, GetParam().height), GetParam().exceeds);
}

// The limit is 16384 × 16384 = 268435456 pixels and is itself allowed. Only the product counts, so
// an image one pixel high may be 268435456 wide. Half a column more than 16384 is already too
// much; cutting off the fraction first would let it through.
INSTANTIATE_TEST_SUITE_P(Table, PixelLimitTest,
                         ::testing::Values(PixelLimitCase{"exactlyTheLimit", 16384, 16384, false},
                                           PixelLimitCase{"oneColumnMore", 16385, 16384, true},
                                           PixelLimitCase{"longThinWithinLimit", 268435456, 1, false},
                                           PixelLimitCase{"longThinPastLimit", 268435457, 1, true},
                                           PixelLimitCase{"fractionalPast", 16384.5, 16384, true}),
                         VorellTest::CaseName());

}  // namespace
