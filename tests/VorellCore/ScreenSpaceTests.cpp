/*
 * Checks the conversions between three coordinate systems: Qt's logical pixels with y downwards,
 * placement coordinates with y upwards from the primary screen's bottom-left corner, and native
 * pixels scaled per screen. A ScreenSpace is built from a list of QtScreen values whose first
 * element is the primary screen. Window and pointer positions go into placement coordinates, a
 * place is chosen there, and windowPosition brings the result back to Qt. The table tests run each
 * conversion in both directions.
 */
#include "CaseName.h"
#include "Placement/ScreenSpace.h"

#include <gtest/gtest.h>

#include <ostream>

// Declared in the global namespace, where Qt's types live, because GoogleTest finds PrintTo by
// argument-dependent lookup. Failures then print through these functions instead of as raw bytes.
void PrintTo(const QPointF& point, std::ostream* out);
void PrintTo(const QRectF& rect, std::ostream* out);

using namespace Vorell;

namespace {

// Qt's view of two screens side by side: the primary one at scale 1 with a
// panel along its bottom, the second at scale 1.5 (2880 × 1620 native pixels)
// with a panel along its top, and a third at scale 2 above the primary one.
const QtScreen primaryScreen{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1.0};
// The panel takes the top 30 units, so the available area starts at y = 30 and is 1050 high.
const QtScreen rightScreen{QRectF(1920, 0, 1920, 1080), QRectF(1920, 30, 1920, 1050), 1.5};
const QtScreen upperScreen{QRectF(0, -900, 1440, 900), QRectF(0, -900, 1440, 900), 2.0};

// A rectangle's new y is the primary bottom minus its own Qt bottom. The primary's available area
// ends at 1040, so it starts at 1080 - 1040 = 40. The right one ends at 1080 and starts at 0; its
// top panel shows only in the height.
TEST(ScreenSpaceTest, FlipsAroundThePrimaryScreensBottomEdge) {
  const ScreenSpace space({primaryScreen, rightScreen, upperScreen});

  const auto screens = space.messageScreens();

  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0], (MessageScreen{QRectF(0, 0, 1920, 1080), QRectF(0, 40, 1920, 1040)}));
  EXPECT_EQ(screens[1], (MessageScreen{QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1050)}));
  EXPECT_EQ(screens[2], (MessageScreen{QRectF(0, 1080, 1440, 900), QRectF(0, 1080, 1440, 900)}));
  EXPECT_EQ(space.usableFrames(),
            (std::vector<QRectF>{QRectF(0, 40, 1920, 1040), QRectF(1920, 0, 1920, 1050), QRectF(0, 1080, 1440, 900)}));
}

// With the primary at (1440, 200), its bottom-left corner (1440, 1280) becomes the origin. The
// other screen ends at y = 900 and so lands at x = 0 - 1440 and y = 1280 - 900 = 380.
TEST(ScreenSpaceTest, ThePrimaryScreenIsTheOriginWhereverQtPutsIt) {
  const ScreenSpace space({QtScreen{QRectF(1440, 200, 1920, 1080), QRectF(1440, 200, 1920, 1080), 1.0},
                           QtScreen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 2.0}});

  EXPECT_EQ(space.toPlacement(QRectF(1440, 200, 1920, 1080)), QRectF(0, 0, 1920, 1080));
  EXPECT_EQ(space.toPlacement(QRectF(0, 0, 1440, 900)), QRectF(-1440, 380, 1440, 900));
  EXPECT_EQ(space.toPlacement(QPointF(1440, 1280)), QPointF(0, 0));
}

struct RoundTripCase {
  const char* name;
  QRectF qtRect;
  QRectF placementRect;
  friend void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }
};

class ScreenSpaceRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ScreenSpaceRoundTripTest, ConvertsBothWays) {
  const ScreenSpace space({primaryScreen, rightScreen, upperScreen});
  const auto& row = GetParam();

  EXPECT_EQ(space.toPlacement(row.qtRect), row.placementRect);
  EXPECT_EQ(space.fromPlacement(row.placementRect), row.qtRect);
  // With y upwards, Qt's top edge is the larger y, which QRectF calls bottom. For the same reason
  // the placement rectangle's topLeft below is the visual lower-left corner that windowPosition
  // expects.
  EXPECT_EQ(space.toPlacement(row.qtRect.topLeft()), QPointF(row.placementRect.x(), row.placementRect.bottom()));
  EXPECT_EQ(space.fromPlacement(space.toPlacement(row.qtRect.center())), row.qtRect.center());
  EXPECT_EQ(space.windowPosition(row.placementRect.topLeft(), row.placementRect.size()), row.qtRect.topLeft());
}

// Worked for the first row: 1080 - (970 + 70) = 40. The window across both screens flips around
// the same primary bottom: 1080 - (500 + 100) = 480.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSpaceRoundTripTest,
    ::testing::Values(
        RoundTripCase{"panelOnThePrimaryScreen", QRectF(100, 970, 300, 70), QRectF(100, 40, 300, 70)},
        RoundTripCase{"windowOnTheScaledScreen", QRectF(2000, 100, 800, 600), QRectF(2000, 380, 800, 600)},
        RoundTripCase{"windowAcrossBothScreens", QRectF(1800, 500, 400, 100), QRectF(1800, 480, 400, 100)},
        RoundTripCase{"windowOnTheUpperScreen", QRectF(10, -890, 100, 50), QRectF(10, 1920, 100, 50)}),
    VorellTest::CaseName{});

struct NativeCase {
  const char* name;
  QPointF native;
  QPointF logical;
  friend void PrintTo(const NativeCase& row, std::ostream* out) { *out << row.name; }
};

class NativePixelsTest : public ::testing::TestWithParam<NativeCase> {};

// Each screen keeps its top-left corner and scales by its own ratio around it.
TEST_P(NativePixelsTest, ScalesByTheScreenThatHoldsThePoint) {
  const ScreenSpace space({primaryScreen, rightScreen, upperScreen});
  const auto& row = GetParam();

  // For native (3420, 900) on the right screen: x = 1920 + (3420 - 1920) / 1.5 = 2920 and y = 900
  // / 1.5 = 600.
  EXPECT_EQ(space.nativeToLogical(row.native), row.logical);
  EXPECT_EQ(space.logicalToNative(row.logical), row.native);
}

// Scaled around its corner, the upper screen spans native y from -900 to 900 and so overlaps the
// primary. The point (700, 300) lies in both and is expected to read as the primary's, the one
// listed first.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativePixelsTest,
    ::testing::Values(NativeCase{"primaryAtScaleOne", {700, 300}, {700, 300}},
                      NativeCase{"rightScreenOrigin", {1920, 0}, {1920, 0}},
                      NativeCase{"rightScreenAtOneAndAHalf", {3420, 900}, {2920, 600}},
                      NativeCase{"rightScreenFarCorner", {4799, 1619}, {3839.333333333333, 1079.333333333333}},
                      NativeCase{"upperScreenAtTwo", {2000, -100}, {1000, -500}}),
    VorellTest::CaseName{});

TEST(ScreenSpaceTest, NativeRectanglesScaleTheirSizeByTheirScreen) {
  const ScreenSpace space({primaryScreen, rightScreen, upperScreen});

  // The corner moves as a point does, 1920 + 300 / 1.5 = 2120, and the size is divided by 1.5 too.
  EXPECT_EQ(space.nativeToLogical(QRectF(2220, 150, 600, 300)), QRectF(2120, 100, 400, 200));
  EXPECT_EQ(space.logicalToNative(QRectF(2120, 100, 400, 200)), QRectF(2220, 150, 600, 300));
  EXPECT_EQ(space.nativeToLogical(QRectF(100, 100, 600, 300)), QRectF(100, 100, 600, 300));
}

TEST(ScreenSpaceTest, PlacesANoticeOnTheScaledScreenUnderThePointer) {
  const ScreenSpace space({primaryScreen, rightScreen});
  const QSizeF size(300, 70);
  const QPointF pointer = space.toPlacement(QPointF(2500, 500));

  const QPointF origin = placeMessage(MessagePlace::bottom(), space.messageScreens(), {}, size, pointer, 10);
  const QPointF position = space.windowPosition(origin, size);

  // The notice is centred on the right screen: 1920 + (1920 - 300) / 2 = 2730. Back in Qt its top
  // is 1080 - (126 + 70) = 884.
  EXPECT_EQ(origin, QPointF(2730, 126));
  EXPECT_EQ(position, QPointF(2730, 884));
  EXPECT_TRUE(rightScreen.available.contains(QRectF(position, size)));
}

// Without screens there is no scale to apply and the flip runs around y = 0, so 6 becomes -6.
TEST(ScreenSpaceTest, NoScreensLeaveCoordinatesAlone) {
  const ScreenSpace space({});

  EXPECT_EQ(space.nativeToLogical(QPointF(5, 6)), QPointF(5, 6));
  EXPECT_EQ(space.toPlacement(QPointF(5, 6)), QPointF(5, -6));
  EXPECT_TRUE(space.messageScreens().empty());
}

}  // namespace

namespace {

// The pointer is given in placement coordinates. A screen's right edge does not belong to it, so x
// = 1920 goes to the right screen and 1919.5 to the primary. Without screens there is no frame to
// fall back on and the result is none.
TEST(ScreenSpaceTest, TheScreenUnderThePointerIsTheFirstThatHoldsIt) {
  const Vorell::ScreenSpace space({primaryScreen, rightScreen});

  // The boundary between the two belongs to the right one (its left edge).
  EXPECT_EQ(space.usableFrameUnder(QPointF(1920, 500)), QRectF(1920, 0, 1920, 1050));
  EXPECT_EQ(space.usableFrameUnder(QPointF(1919.5, 500)), QRectF(0, 40, 1920, 1040));
  // Outside every screen: the main screen.
  EXPECT_EQ(space.usableFrameUnder(QPointF(9000, 500)), QRectF(0, 40, 1920, 1040));
  EXPECT_EQ(Vorell::ScreenSpace({}).usableFrameUnder(QPointF(1, 1)), std::nullopt);
}

}  // namespace
