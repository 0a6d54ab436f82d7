/*
 * Checks three geometry rules with tables of rows: how a dragged selection is cut to the display
 * and snapped to pixels, which press and release pairs count as a click, and whether the front
 * window covers the screen. A row reaches its test through GetParam(), goes into one call of the
 * code under test, and the result is compared with the row's expected value. The display
 * rectangles are constants and the tests change no shared state, so their order does not matter.
 */
#include "VorellCore/Capture/FullScreen.h"
#include "VorellCore/Capture/SelectionMath.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

const QRectF bounds(0, 0, 1440, 900);

struct SnapCase {
  const char* name;
  QPointF start;
  QPointF current;
  double scale;
  QRectF expected;
  // GoogleTest finds this friend through the argument type and prints the row's name in a failure
  // message. Without it the row would show up as raw bytes.
  friend void PrintTo(const SnapCase& row, std::ostream* out) { *out << row.name; }
};

class SnappedSelectionTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnappedSelectionTest, PutsEdgesOnPixelsInsideTheBounds) {
  const auto& row = GetParam();

  const QRectF result = snappedSelection(row.start, row.current, bounds, row.scale);

  // Exact: an edge off by a fraction of a pixel is the fault this guards against.
  EXPECT_EQ(result.x(), row.expected.x());
  // The parts are compared one by one because QRectF's own == is a fuzzy comparison and would let
  // a tiny error through.
  EXPECT_EQ(result.y(), row.expected.y());
  EXPECT_EQ(result.width(), row.expected.width());
  EXPECT_EQ(result.height(), row.expected.height());
}

// The expected edges are the coordinate times the scale, rounded, then divided back. At scale 2,
// 10.3 becomes 20.6, 21 and then 10.5, while 20.6 becomes 41.2, 41 and then 20.5, so the width is
// 10. Scale 0.5 gives the same result as scale 1. A drag from 1400 to 1600 is cut at 1440 and
// keeps 40 points. A drag wholly outside gives all zeros, but a click keeps its snapped position
// with zero size.
INSTANTIATE_TEST_SUITE_P(
    Table, SnappedSelectionTest,
    ::testing::Values(
        SnapCase{"halfPixelsAtScaleTwo", {10.3, 10.3}, {20.6, 20.6}, 2, QRectF(10.5, 10.5, 10, 10)},
        SnapCase{"wholePixelsAtScaleOne", {10.3, 10.3}, {20.6, 20.6}, 1, QRectF(10, 10, 11, 11)},
        SnapCase{"backwardsDragSameRect", {20.6, 20.6}, {10.3, 10.3}, 2, QRectF(10.5, 10.5, 10, 10)},
        SnapCase{"mixedDirections", {20.6, 10.3}, {10.3, 20.6}, 2, QRectF(10.5, 10.5, 10, 10)},
        SnapCase{"cutAtDisplayEdge", {1400, 880}, {1600, 1000}, 2, QRectF(1400, 880, 40, 20)},
        SnapCase{"cutAtNegativeSide", {-50, -50}, {10.2, 10.2}, 2, QRectF(0, 0, 10, 10)},
        SnapCase{"whollyOutside", {1500, 10}, {1600, 20}, 2, QRectF(0, 0, 0, 0)},
        SnapCase{"scaleBelowOneSnapsToPoints", {10.3, 10.3}, {20.6, 20.6}, 0.5, QRectF(10, 10, 11, 11)},
        SnapCase{"aClickIsEmptyButPlaced", {10.2, 10.2}, {10.2, 10.2}, 2, QRectF(10, 10, 0, 0)},
        SnapCase{"thirdsAtScaleThree", {0.2, 0.2}, {1.0, 1.0}, 3, QRectF(1.0 / 3, 1.0 / 3, 1 - 1.0 / 3, 1 - 1.0 / 3)}),
    VorellTest::CaseName());

struct ClickCase {
  const char* name;
  QPointF pressed;
  QPointF released;
  bool isClick;
  friend void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.name; }
};

class IsClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(IsClickTest, TellsAClickFromADrag) {
  EXPECT_EQ(SelectionMath::isClick(GetParam().pressed, GetParam().released), GetParam().isClick);
}

// The limit is a straight-line distance of 3, and exactly 3 is already a drag. The offset (1.8,
// 2.4) has length 3 although neither part reaches it, and (1.7, 2.3) has length of about 2.86, so
// it is still a click.
INSTANTIATE_TEST_SUITE_P(Table, IsClickTest,
                         ::testing::Values(ClickCase{"samePoint", {5, 5}, {5, 5}, true},
                                           ClickCase{"justUnderThree", {5, 5}, {7.9, 5}, true},
                                           ClickCase{"exactlyThree", {5, 5}, {8, 5}, false},
                                           ClickCase{"diagonalThreeFourFive", {0, 0}, {1.8, 2.4}, false},
                                           ClickCase{"diagonalUnder", {0, 0}, {1.7, 2.3}, true}),
                         VorellTest::CaseName());

// The defaults describe an ordinary opaque window, so a row spells out just what it varies.
WindowSnapshot window(QRectF frame, int layer = 0, double alpha = 1.0) {
  return WindowSnapshot{1, frame, layer, 100, alpha};
}

const QRectF screen(0, 0, 1440, 900);

struct CoverCase {
  const char* name;
  std::vector<WindowSnapshot> frontToBack;
  bool covers;
  friend void PrintTo(const CoverCase& row, std::ostream* out) { *out << row.name; }
};

class CoversScreenTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoversScreenTest, FrontOrdinaryWindowDecides) {
  EXPECT_EQ(FullScreen::coversScreen(GetParam().frontToBack, screen), GetParam().covers);
}

// An edge may fall short by one point but not by two. Windows that are under 40 points wide, on
// layer 101, fully transparent or off this screen are passed over, and the next one is asked. A 40
// by 40 window does count, so it hides the covering window behind it from the decision. With no
// window left to decide, the answer is false.
INSTANTIATE_TEST_SUITE_P(
    Table, CoversScreenTest,
    ::testing::Values(
        CoverCase{"noWindows", {}, false}, CoverCase{"exactCover", {window(screen)}, true},
        CoverCase{"onePointSmallerEverySide", {window(QRectF(1, 1, 1438, 898))}, true},
        CoverCase{"twoPointsSmallerOnOneSide", {window(QRectF(2, 0, 1438, 900))}, false},
        CoverCase{"smallWindowInFrontDecides", {window(QRectF(10, 10, 40, 40)), window(screen)}, false},
        CoverCase{"tinyWindowInFrontPassedOver", {window(QRectF(10, 10, 39, 400)), window(screen)}, true},
        CoverCase{"menuInFrontPassedOver", {window(QRectF(10, 10, 400, 400), 101), window(screen)}, true},
        CoverCase{"transparentInFrontPassedOver", {window(QRectF(10, 10, 400, 400), 0, 0.0), window(screen)}, true},
        CoverCase{"windowOnOtherScreenPassedOver", {window(QRectF(1440, 0, 800, 600)), window(screen)}, true},
        CoverCase{"largerThanScreen", {window(QRectF(-20, -20, 1500, 1000))}, true},
        CoverCase{"onlyWindowsElsewhere", {window(QRectF(2000, 0, 800, 600))}, false}),
    VorellTest::CaseName());

}  // namespace
