/*
 * Checks the conversion between Qt's space, where y runs down, and placement space, where y runs
 * up from the bottom left corner of the first screen in the list. A PlacementScreens is built from
 * Qt's screens; its messageScreens() feed placeMessage, and windowPosition turns the chosen origin
 * back into the top left corner for Qt. Further tests set the same rectangles against ScreenSpace,
 * which starts from monitors in pixels, so both ways into placement space have to agree.
 */
#include "VorellCore/Capture/ScreenSpace.h"
#include "tests/Support/CaseName.h"
#include "VorellCore/Placement/PlacementScreens.h"

#include <gtest/gtest.h>

#include <ostream>

// Only declared here: PlacementTests.cpp defines both, so the two files must be linked into one
// test program. They stay outside the namespaces because gtest finds PrintTo through the
// argument's type, and the Qt types are global.
void PrintTo(const QPointF& point, std::ostream* out);
void PrintTo(const QRectF& rect, std::ostream* out);

using namespace Vorell;

namespace {

// Qt's view of two screens side by side: the primary one at scale 1 with a
// panel along its bottom, the second at scale 1.5 (2880 × 1620 pixels, so
// 1920 × 1080 in Qt's space) with a panel along its top, and a third above the
// primary one.
const QtScreen primaryScreen{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040)};
const QtScreen rightScreen{QRectF(1920, 0, 1920, 1080), QRectF(1920, 30, 1920, 1050)};
// Its bottom edge is at y = 0 in Qt's space, the primary screen's top, so it flips to y = 1080 - 0
// = 1080.
const QtScreen upperScreen{QRectF(0, -900, 1440, 900), QRectF(0, -900, 1440, 900)};

TEST(PlacementScreensTest, FlipsAroundThePrimaryScreensBottomEdge) {
  const PlacementScreens screens({primaryScreen, rightScreen, upperScreen});

  const auto frames = screens.messageScreens();

  ASSERT_EQ(frames.size(), 3u);
  // The flip is y = 1080 - (top + height): the usable area gives 1080 - (0 + 1040) = 40, which
  // leaves the panel's 40 points below it.
  EXPECT_EQ(frames[0], (MessageScreen{QRectF(0, 0, 1920, 1080), QRectF(0, 40, 1920, 1040)}));
  EXPECT_EQ(frames[1], (MessageScreen{QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1050)}));
  EXPECT_EQ(frames[2], (MessageScreen{QRectF(0, 1080, 1440, 900), QRectF(0, 1080, 1440, 900)}));
  EXPECT_EQ(screens.usableFrames(),
            (std::vector<QRectF>{QRectF(0, 40, 1920, 1040), QRectF(1920, 0, 1920, 1050), QRectF(0, 1080, 1440, 900)}));
}

TEST(PlacementScreensTest, ThePrimaryScreenIsTheOriginWhereverQtPutsIt) {
  const PlacementScreens screens({QtScreen{QRectF(1440, 200, 1920, 1080), QRectF(1440, 200, 1920, 1080)},
                                  QtScreen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900)}});

  EXPECT_EQ(screens.toPlacement(QRectF(1440, 200, 1920, 1080)), QRectF(0, 0, 1920, 1080));
  // The primary screen's bottom left corner is (1440, 1280) in Qt's space, so x becomes 0 - 1440
  // and y becomes 1280 - (0 + 900) = 380.
  EXPECT_EQ(screens.toPlacement(QRectF(0, 0, 1440, 900)), QRectF(-1440, 380, 1440, 900));
  EXPECT_EQ(screens.toPlacement(QPointF(1440, 1280)), QPointF(0, 0));
  EXPECT_EQ(screens.fromPlacement(QPointF(0, 0)), QPointF(1440, 1280));
}

struct RoundTripCase {
  const char* name;
  QRectF qtRect;
  QRectF placementRect;
  friend void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }
};

class PlacementScreensRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PlacementScreensRoundTripTest, ConvertsBothWays) {
  const PlacementScreens screens({primaryScreen, rightScreen, upperScreen});
  const auto& row = GetParam();

  EXPECT_EQ(screens.toPlacement(row.qtRect), row.placementRect);
  EXPECT_EQ(screens.fromPlacement(row.placementRect), row.qtRect);
  // With y upward, QRectF's bottom() is y + height and so the upper edge on the screen, where Qt's
  // top left corner lands.
  EXPECT_EQ(screens.toPlacement(row.qtRect.topLeft()), QPointF(row.placementRect.x(), row.placementRect.bottom()));
  EXPECT_EQ(screens.fromPlacement(screens.toPlacement(row.qtRect.center())), row.qtRect.center());
  EXPECT_EQ(screens.windowPosition(row.placementRect.topLeft(), row.placementRect.size()), row.qtRect.topLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementScreensRoundTripTest,
    ::testing::Values(
        RoundTripCase{"panelOnThePrimaryScreen", QRectF(100, 970, 300, 70), QRectF(100, 40, 300, 70)},
        RoundTripCase{"windowOnTheScaledScreen", QRectF(2000, 100, 800, 600), QRectF(2000, 380, 800, 600)},
        RoundTripCase{"windowAcrossBothScreens", QRectF(1800, 500, 400, 100), QRectF(1800, 480, 400, 100)},
        RoundTripCase{"windowOnTheUpperScreen", QRectF(10, -890, 100, 50), QRectF(10, 1920, 100, 50)}),
    VorellTest::CaseName{});

// The X server's monitors behind the screens above, and the capture screen
// space made from them: Qt's space is theirs, so placement agrees with it.
ScreenSpace captureSpaceOfTwoScales() {
  return ScreenSpace(
      {Monitor{1, QRect(0, 0, 1920, 1080), 1.0, true}, Monitor{2, QRect(1920, 0, 2880, 1620), 1.5, false}});
}

TEST(PlacementScreensTest, AgreesWithTheCaptureSpaceAcrossScales) {
  const ScreenSpace capture = captureSpaceOfTwoScales();
  const PlacementScreens screens({primaryScreen, rightScreen});

  ASSERT_EQ(capture.displays().size(), 2u);
  EXPECT_EQ(capture.displays()[1].frame, rightScreen.geometry);
  for (const QRectF& rect : {QRectF(100, 970, 300, 70), QRectF(2000, 100, 800, 600), QRectF(1800, 500, 400, 100)}) {
    EXPECT_EQ(screens.toPlacement(rect), capture.bottomLeftRect(rect));
    EXPECT_EQ(screens.fromPlacement(capture.bottomLeftRect(rect)), rect);
  }
}

TEST(PlacementScreensTest, PlacesANoticeOnTheScaledScreenUnderThePointer) {
  const ScreenSpace capture = captureSpaceOfTwoScales();
  const PlacementScreens screens({primaryScreen, rightScreen});
  const QSizeF size(300, 70);
  // From pixels to Qt, x = 1920 + (3420 - 1920) / 1.5 = 2920 and y = 900 / 1.5 = 600; the flip
  // then gives 1080 - 600 = 480.
  const QPointF pointer = screens.toPlacement(capture.globalPoint(QPoint(3420, 900)));

  const QPointF origin = placeMessage(MessagePlace::bottom(), screens.messageScreens(), {}, size, pointer, 10);
  const QPointF position = screens.windowPosition(origin, size);

  EXPECT_EQ(pointer, QPointF(2920, 480));
  // Centred on the right screen, x = 1920 + (1920 - 300) / 2 = 2730; the origin sits at 12 % of
  // the usable height, 0.12 × 1050 = 126. The top in Qt's space is then 1080 - (126 + 70) = 884.
  EXPECT_EQ(origin, QPointF(2730, 126));
  EXPECT_EQ(position, QPointF(2730, 884));
  EXPECT_TRUE(rightScreen.available.contains(QRectF(position, size)));
  // On the X server the panel covers 450 × 105 pixels of the second monitor.
  EXPECT_EQ(capture.rootRect(QRectF(position, size)), QRect(1920 + 1215, 1326, 450, 105));
}

TEST(PlacementScreensTest, TheScreenUnderThePointerIsTheFirstThatHoldsIt) {
  const PlacementScreens screens({primaryScreen, rightScreen});

  // The boundary between the two belongs to the right one (its left edge).
  EXPECT_EQ(screens.usableFrameUnder(QPointF(1920, 500)), QRectF(1920, 0, 1920, 1050));
  EXPECT_EQ(screens.usableFrameUnder(QPointF(1919.5, 500)), QRectF(0, 40, 1920, 1040));
  // Outside every screen: the main screen.
  EXPECT_EQ(screens.usableFrameUnder(QPointF(9000, 500)), QRectF(0, 40, 1920, 1040));
  // Without screens there is no main screen to fall back on, so the result is empty and not a zero
  // rectangle.
  EXPECT_EQ(PlacementScreens({}).usableFrameUnder(QPointF(1, 1)), std::nullopt);
  EXPECT_TRUE(PlacementScreens({}).messageScreens().empty());
}

}  // namespace
