/*
 * Checks where notices, windows, the launcher bar and hover tips go, as plain geometry with y
 * upward. Most of it runs from tables: a row holds the input and the expected result, and one
 * TEST_P body per table calls the placement function and compares. The screens at the top are
 * shared by the notice and launcher rows, so changing one of them shifts many expected values at
 * once. The PrintTo functions give readable points, rectangles and row names in failures.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Placement/HoverTipPlacement.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Placement/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QPointF& point, std::ostream* out) {
  *out << "(" << point.x() << ", " << point.y() << ")";
}
void PrintTo(const QRectF& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

using namespace Vorell;

namespace {

// Two screens side by side, y upward: the primary one with a menu bar on top,
// the second taller with a dock at its bottom.
const MessageScreen primary{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
// The full frame starts at y = 0 like the primary one's, so the point (1440, -300) is 300 points
// from both. On such a tie the screen that comes first in the list wins.
const MessageScreen second{QRectF(1440, 0, 1920, 1080), QRectF(1440, 40, 1920, 1040)};
const std::vector<MessageScreen> twoScreens{primary, second};
const QSizeF notice(300, 70);
// Wider than the primary screen: bottom() and top() let it overhang evenly, (1440 - 1600) / 2 =
// -80, while by() and atTopOf() start it at the left edge, x = 0.
const QSizeF wideNotice(1600, 70);
// The body is the panel less this margin on each side, 280 × 50 for the notice. Placement returns
// the panel's origin, so the body starts 10 points further right and up.
constexpr double margin = 10;

// One notice to place. The pointer picks the screen for bottom(); by() and atTopOf() go by their
// own rectangle, which is why some of their rows put the pointer on the other screen.
struct MessageCase {
  const char* name;
  MessagePlace place;
  std::vector<MessageScreen> screens;
  // Rectangles that a notice at the bottom moves away from, tried in list order. Empty ones, and
  // ones that merely touch the body, do not count.
  std::vector<QRectF> keepClear;
  QSizeF size;
  QPointF pointer;
  QPointF expected;
  friend void PrintTo(const MessageCase& row, std::ostream* out) { *out << row.name; }
};

class MessagePlacementTest : public ::testing::TestWithParam<MessageCase> {};

// A keep-clear example: the notice starts at 0.12 × 875 = 105, so its body spans 115 to 165 and
// hits a rectangle from 100 to 200. Below it the body ends 6 points lower, at 94, which gives the
// origin 94 - 60 = 34. If the body would leave the screen there or hit another rectangle, the
// place above is tried, 200 + 6 - 10 = 196. When neither side of a lone rectangle fits, the notice
// stays at 105.
TEST_P(MessagePlacementTest, PlacesTheNoticePanel) {
  const auto& row = GetParam();

  const QPointF origin = placeMessage(row.place, row.screens, row.keepClear, row.size, row.pointer, margin);

  // Compared per coordinate with gtest's small tolerance, since 40 + 0.12 × 1040 need not come out
  // as the same double in both places.
  EXPECT_DOUBLE_EQ(origin.x(), row.expected.x());
  EXPECT_DOUBLE_EQ(origin.y(), row.expected.y());
}

// by() takes the screen with the larger share of its rectangle: x from 1300 to 1700 has 140 points
// on the primary screen and 260 on the second, so the panel is pushed to x = 1440. With 200 points
// on each, the earlier screen wins and the panel ends at its right edge, 1440 - 300 = 1140. A
// rectangle off every screen goes by its centre. atTopOf() hangs the panel from the window's top
// or the usable top, whichever is lower: min(950, 875) - 70 = 805.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessagePlacementTest,
    ::testing::Values(
        // The body's bottom sits at 12 % of the usable height, centred.
        MessageCase{
            "bottomCentredOnPointerScreen", MessagePlace::bottom(), twoScreens, {}, notice, {100, 100}, {570, 105}},
        MessageCase{"bottomOnSecondScreen",
                    MessagePlace::bottom(),
                    twoScreens,
                    {},
                    notice,
                    {2000, 500},
                    {2250, 40 + 0.12 * 1040}},
        MessageCase{"pointerOnBoundaryBelongsToTheRightScreen",
                    MessagePlace::bottom(),
                    twoScreens,
                    {},
                    notice,
                    {1440, 500},
                    {2250, 40 + 0.12 * 1040}},
        MessageCase{
            "pointerOutsideUsesNearestScreen", MessagePlace::bottom(), twoScreens, {}, notice, {-500, 500}, {570, 105}},
        MessageCase{"pointerEquallyNearTakesEarlierScreen",
                    MessagePlace::bottom(),
                    twoScreens,
                    {},
                    notice,
                    {1440, -300},
                    {570, 105}},
        MessageCase{"pointerEquallyNearInOtherOrder",
                    MessagePlace::bottom(),
                    {second, primary},
                    {},
                    notice,
                    {1440, -300},
                    {2250, 40 + 0.12 * 1040}},
        MessageCase{"bottomMovesBelowAKeepClearRect",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 100, 400, 100)},
                    notice,
                    {100, 100},
                    {570, 34}},
        MessageCase{"bottomMovesAboveWhenBelowLeavesTheScreen",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 20, 400, 100)},
                    notice,
                    {100, 100},
                    {570, 116}},
        MessageCase{"bottomStaysWhenNeitherSideFits",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 0, 400, 875)},
                    notice,
                    {100, 100},
                    {570, 105}},
        MessageCase{"bottomSkipsACandidateThatHitsAnotherRect",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 100, 400, 100), QRectF(500, 30, 400, 30)},
                    notice,
                    {100, 100},
                    {570, 196}},
        MessageCase{"bottomTriesRectsInListOrder",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 140, 400, 100), QRectF(500, 90, 400, 40)},
                    notice,
                    {100, 100},
                    {570, 236}},
        MessageCase{"bottomTriesRectsInListOrderReversed",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 90, 400, 40), QRectF(500, 140, 400, 100)},
                    notice,
                    {100, 100},
                    {570, 24}},
        MessageCase{"bottomIgnoresEmptyRects",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(600, 120, 0, 50)},
                    notice,
                    {100, 100},
                    {570, 105}},
        MessageCase{"bottomIgnoresRectsOnlyTouchingTheBody",
                    MessagePlace::bottom(),
                    twoScreens,
                    {QRectF(500, 165, 400, 50)},
                    notice,
                    {100, 100},
                    {570, 105}},
        MessageCase{"bottomWidePanelOverhangsCentred",
                    MessagePlace::bottom(),
                    twoScreens,
                    {},
                    wideNotice,
                    {100, 100},
                    {-80, 105}},
        MessageCase{"bottomWithoutScreens", MessagePlace::bottom(), {}, {}, notice, {100, 100}, {-150, 0}},
        // The body's top is 6 points under the usable top; no keep-clear check.
        MessageCase{"topUnderTheUsableTop",
                    MessagePlace::top(),
                    twoScreens,
                    {QRectF(0, 700, 1440, 175)},
                    notice,
                    {100, 100},
                    {570, 809}},
        MessageCase{"topWidePanelOverhangs", MessagePlace::top(), twoScreens, {}, wideNotice, {100, 100}, {-80, 809}},
        MessageCase{"byGoesBelowTheRect",
                    MessagePlace::by(QRectF(600, 400, 200, 100)),
                    twoScreens,
                    {},
                    notice,
                    {3000, 500},
                    {550, 344}},
        MessageCase{"byNearTheBottomGoesAbove",
                    MessagePlace::by(QRectF(600, 10, 200, 40)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {550, 36}},
        MessageCase{"byAsTallAsTheScreenSitsAboveItsBottom",
                    MessagePlace::by(QRectF(600, 0, 200, 875)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {550, -4}},
        MessageCase{"byWidePanelAtTheLeftEdge",
                    MessagePlace::by(QRectF(600, 400, 200, 100)),
                    twoScreens,
                    {},
                    wideNotice,
                    {100, 100},
                    {0, 344}},
        MessageCase{"byTakesScreenWithLargerShare",
                    MessagePlace::by(QRectF(1300, 300, 400, 200)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {1440, 244}},
        MessageCase{"byEqualSharesTakeTheEarlierScreen",
                    MessagePlace::by(QRectF(1240, 300, 400, 200)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {1140, 244}},
        MessageCase{"byOffEveryScreenUsesScreenForTheCentre",
                    MessagePlace::by(QRectF(5000, 5000, 100, 100)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {3060, 1020}},
        MessageCase{"atTopOfAWindow",
                    MessagePlace::atTopOf(QRectF(100, 100, 800, 400)),
                    twoScreens,
                    {},
                    notice,
                    {3000, 100},
                    {350, 430}},
        MessageCase{"atTopOfATallWindowUsesTheUsableTop",
                    MessagePlace::atTopOf(QRectF(100, -50, 800, 1000)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {350, 805}},
        MessageCase{"atTopOfALowWindowKeepsTheBodyOnScreen",
                    MessagePlace::atTopOf(QRectF(100, 0, 800, 30)),
                    twoScreens,
                    {},
                    notice,
                    {100, 100},
                    {350, -10}},
        MessageCase{"atTopOfWidePanelAtTheLeftEdge",
                    MessagePlace::atTopOf(QRectF(100, 100, 800, 400)),
                    twoScreens,
                    {},
                    wideNotice,
                    {100, 100},
                    {0, 430}}),
    VorellTest::CaseName{});

TEST(MessagePlacementTest, ClampKeepsThePanelAcrossAndTheBodyUpright) {
  const QRectF usable(0, 0, 1000, 500);

  // Across, the whole panel has to stay inside; upright, just the body has to, so the margin may
  // reach 10 points below the frame.
  EXPECT_EQ(MessagePlacement::clampOrigin({-50, -50}, usable, notice, margin), QPointF(0, -10));
  // x = 1000 - 300 = 700, and as the upper margin may stick out too, y = 500 + 10 - 70 = 440.
  EXPECT_EQ(MessagePlacement::clampOrigin({900, 480}, usable, notice, margin), QPointF(700, 440));
  // A body taller than the usable frame sits with its bottom on the usable bottom.
  EXPECT_EQ(MessagePlacement::clampOrigin({0, 300}, usable, QSizeF(300, 700), margin), QPointF(0, -10));
}

TEST(MessagePlacementTest, PlacesCompareByCaseAndRect) {
  EXPECT_EQ(MessagePlace::bottom(), MessagePlace::bottom());
  EXPECT_FALSE(MessagePlace::bottom() == MessagePlace::top());
  EXPECT_EQ(MessagePlace::by(QRectF(1, 2, 3, 4)), MessagePlace::by(QRectF(1, 2, 3, 4)));
  EXPECT_FALSE(MessagePlace::by(QRectF(1, 2, 3, 4)) == MessagePlace::by(QRectF(1, 2, 3, 5)));
  EXPECT_FALSE(MessagePlace::by(QRectF(1, 2, 3, 4)) == MessagePlace::atTopOf(QRectF(1, 2, 3, 4)));
  // Without screens the result is a zero rectangle; with a single screen it is that screen's
  // usable frame, however far away the point lies.
  EXPECT_EQ(MessagePlacement::usableFrameAt({}, {5, 5}), QRectF(0, 0, 0, 0));
  EXPECT_EQ(MessagePlacement::usableFrameAt({second}, {-5000, 5}), second.usable);
}

// One window to place. Without recentre a window keeps its frame while its centre lies in the
// usable area, even if its edges hang out; otherwise it is centred there.
struct WindowCase {
  const char* name;
  bool recentre;
  QRectF frame;
  QRectF usable;
  QRectF expected;
  friend void PrintTo(const WindowCase& row, std::ostream* out) { *out << row.name; }
};

class WindowPlacementTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowPlacementTest, GivesTheWindowItsFrame) {
  const auto& row = GetParam();

  EXPECT_EQ(placeWindow(row.recentre, row.frame, row.usable), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacementTest,
    ::testing::Values(WindowCase{"centreOnScreenKeepsFrameEvenHangingOff", false, QRectF(-100, 100, 600, 400),
                                 QRectF(0, 0, 1440, 875), QRectF(-100, 100, 600, 400)},
                      WindowCase{"recentreAlwaysCentres", true, QRectF(-100, 100, 600, 400), QRectF(0, 0, 1440, 875),
                                 QRectF(420, 238, 600, 400)},
                      WindowCase{"centreOnAnotherScreenIsBroughtOver", false, QRectF(1500, 100, 600, 400),
                                 QRectF(0, 0, 1440, 875), QRectF(420, 238, 600, 400)},
                      WindowCase{"centreOnTheTopEdgeCountsAsOutside", false, QRectF(100, 675, 600, 400),
                                 QRectF(0, 0, 1440, 875), QRectF(420, 238, 600, 400)},
                      WindowCase{"largerWindowShrinksToTheScreen", false, QRectF(5000, 0, 1000, 800),
                                 QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600)},
                      WindowCase{"halfPointsRoundAwayFromZero", true, QRectF(0, 0, 100, 100), QRectF(0, 0, 121, 121),
                                 QRectF(11, 11, 100, 100)},
                      WindowCase{"negativeHalfPointsRoundAwayFromZero", true, QRectF(0, 0, 2, 2),
                                 QRectF(-30, -30, 41, 41), QRectF(-11, -11, 2, 2)}),
    VorellTest::CaseName{});

struct KeepOnScreenCase {
  const char* name;
  QRectF frame;
  QRectF expected;
  friend void PrintTo(const KeepOnScreenCase& row, std::ostream* out) { *out << row.name; }
};

class KeepOnScreenTest : public ::testing::TestWithParam<KeepOnScreenCase> {};

// A usable frame above a 25-point dock: bottom 25, top 875.
TEST_P(KeepOnScreenTest, MovesAWindowThatReachesBelowTheScreenUp) {
  const auto& row = GetParam();

  // In these rows y alone changes; the size and even an x of -50 come back as given. A window that
  // starts too low is lifted to y = 25. One taller than the 850 usable points gets its top at the
  // top instead, 875 - 1000 = -125, and hangs out below.
  EXPECT_EQ(keepWindowOnScreen(row.frame, QRectF(0, 25, 1440, 850)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepOnScreenTest,
    ::testing::Values(
        KeepOnScreenCase{"insideStays", QRectF(100, 300, 600, 400), QRectF(100, 300, 600, 400)},
        KeepOnScreenCase{"bottomOnTheEdgeStays", QRectF(100, 25, 600, 400), QRectF(100, 25, 600, 400)},
        KeepOnScreenCase{"belowMovesUpToTheBottom", QRectF(-50, -200, 600, 700), QRectF(-50, 25, 600, 700)},
        KeepOnScreenCase{"tallerPutsItsTopAtTheTop", QRectF(100, -400, 600, 1000), QRectF(100, -125, 600, 1000)},
        KeepOnScreenCase{"offTheTopIsNotMoved", QRectF(100, 800, 600, 400), QRectF(100, 800, 600, 400)}),
    VorellTest::CaseName{});

// The corner is where the bar's top left should be. As y runs up, the frame starts one bar height
// lower: 900 - 60 = 840.
struct LauncherCase {
  const char* name;
  std::optional<QPointF> corner;
  std::vector<QRectF> usableFrames;
  QRectF expected;
  friend void PrintTo(const LauncherCase& row, std::ostream* out) { *out << row.name; }
};

const QSizeF bar(400, 60);
// Built from the two screens above, which works because constants in one file are initialised in
// the order they are written.
const std::vector<QRectF> usableFrames{primary.usable, second.usable};

class LauncherPlacementTest : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(LauncherPlacementTest, PlacesTheBar) {
  const auto& row = GetParam();

  // The last argument is the frame for the fallback, used when there is no corner, no usable frame
  // for it, or no frame at all. The bar is then centred, (1440 - 400) / 2 = 520, with its top 12
  // points under the usable top, 875 - 12 - 60 = 803.
  EXPECT_EQ(LauncherPlacement::place(row.corner, row.usableFrames, bar, primary.usable), row.expected);
}

// A corner on the top edge is accepted, and so is one less than a point outside, (-0.5, 875.9),
// after which the bar is pushed back to (0, 815). With the corner at x = 1300 the bar itself would
// stick out, so it slides left to 1440 - 400 = 1040.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherPlacementTest,
    ::testing::Values(
        LauncherCase{"hangsFromTheRememberedCorner", QPointF(1500, 900), usableFrames, QRectF(1500, 840, 400, 60)},
        LauncherCase{"cornerOnTheTopEdgeCounts", QPointF(100, 875), usableFrames, QRectF(100, 815, 400, 60)},
        LauncherCase{"cornerJustOutsideIsPushedBackIn", QPointF(-0.5, 875.9), usableFrames, QRectF(0, 815, 400, 60)},
        LauncherCase{"stickingOutRightIsPushedBack", QPointF(1300, 500), {primary.usable}, QRectF(1040, 440, 400, 60)},
        LauncherCase{"cornerOnADetachedScreenFallsBack", QPointF(5000, 5000), usableFrames, QRectF(520, 803, 400, 60)},
        LauncherCase{"noCornerFallsBack", std::nullopt, usableFrames, QRectF(520, 803, 400, 60)},
        LauncherCase{"noScreensFallBack", QPointF(100, 500), {}, QRectF(520, 803, 400, 60)}),
    VorellTest::CaseName{});

TEST(LauncherPlacementTest, ResizingKeepsTheTopLeftCornerInside) {
  // The top stays at 800 + 60 = 860 while the width grows to 400; the right edge would reach 1700,
  // so x moves back to 1040.
  EXPECT_EQ(LauncherPlacement::resizeKeepingTopLeft(QRectF(1300, 800, 100, 60), bar, primary.usable),
            QRectF(1040, 800, 400, 60));
  EXPECT_EQ(LauncherPlacement::resizeKeepingTopLeft(QRectF(100, 500, 100, 60), QSizeF(100, 30), primary.usable),
            QRectF(100, 530, 100, 30));
  // A frame that is too large keeps its bottom or left edge inside and sticks out at the top or
  // right.
  EXPECT_EQ(LauncherPlacement::keepInside(QRectF(100, 100, 200, 1000), primary.usable), QRectF(100, 0, 200, 1000));
  EXPECT_EQ(LauncherPlacement::keepInside(QRectF(100, 100, 2000, 10), primary.usable), QRectF(0, 100, 2000, 10));
  EXPECT_EQ(LauncherPlacement::topLeft(QRectF(10, 20, 30, 40)), QPointF(10, 60));
}

// The window is the one that may cover the bar, empty when there is none; forced is enough on its
// own to step aside.
struct StepAsideCase {
  const char* name;
  bool forced;
  std::optional<QRectF> window;
  bool expected;
  friend void PrintTo(const StepAsideCase& row, std::ostream* out) { *out << row.name; }
};

class StepAsideTest : public ::testing::TestWithParam<StepAsideCase> {};

TEST_P(StepAsideTest, StepsAsideOnlyForRealCover) {
  // The bar spans x 100 to 500 and y 100 to 160. Cover counts from 10 points in, so the inner
  // frame runs from 110 to 490 across and from 110 to 150 upright. A window ending at x = 110
  // merely touches it, and one ending at 111 covers it. From above, a window starting at y = 149
  // reaches in by one point.
  EXPECT_EQ(LauncherPlacement::shouldStepAside(GetParam().forced, GetParam().window, QRectF(100, 100, 400, 60)),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepAsideTest,
                         ::testing::Values(StepAsideCase{"forced", true, std::nullopt, true},
                                           StepAsideCase{"noWindow", false, std::nullopt, false},
                                           StepAsideCase{"grazesTheOuterTenPoints", false, QRectF(0, 0, 109, 500),
                                                         false},
                                           StepAsideCase{"touchesTheInnerFrame", false, QRectF(0, 0, 110, 500), false},
                                           StepAsideCase{"reachesFurtherIn", false, QRectF(0, 0, 111, 500), true},
                                           StepAsideCase{"fromAbove", false, QRectF(200, 149, 50, 500), true},
                                           StepAsideCase{"farAway", false, QRectF(900, 900, 50, 50), false}),
                         VorellTest::CaseName{});

}  // namespace

namespace {

struct HoverTipCase {
  const char* name;
  QRectF anchor;
  QPointF expected;
  friend void PrintTo(const HoverTipCase& row, std::ostream* out) { *out << row.name; }
};

class HoverTipPlacementTest : public ::testing::TestWithParam<HoverTipCase> {};

// Below an anchor at y = 400 the glass ends at 394, so the origin is 394 - 34 = 360; x is centred,
// 516 - 60 = 456. If the tip would start under the visible bottom, as 20 - 40 = -20 does, it goes
// above the anchor, 52 + 6 - 10 = 48. An origin of exactly 0 still fits. Across, the whole tip is
// kept inside, so x is at most 1440 - 120 = 1320.
TEST_P(HoverTipPlacementTest, PutsTheTipNextToItsAnchor) {
  const QRectF visible(0, 0, 1440, 875);
  const QSizeF tip(120, 44);

  EXPECT_EQ(Vorell::placeHoverTip(GetParam().anchor, visible, tip), GetParam().expected);
}

// The glass (10 points inside the panel) sits 6 points from the anchor's edge.
INSTANTIATE_TEST_SUITE_P(Cases, HoverTipPlacementTest,
                         ::testing::Values(HoverTipCase{"belowTheAnchor", QRectF(500, 400, 32, 32), {456, 360}},
                                           HoverTipCase{"aboveNearTheBottom", QRectF(500, 20, 32, 32), {456, 48}},
                                           HoverTipCase{"keptInsideAtTheLeft", QRectF(0, 400, 32, 32), {0, 360}},
                                           HoverTipCase{"keptInsideAtTheRight", QRectF(1420, 400, 20, 32), {1320, 360}},
                                           HoverTipCase{"justFitsBelow", QRectF(500, 40, 32, 32), {456, 0}}),
                         VorellTest::CaseName{});

}  // namespace
