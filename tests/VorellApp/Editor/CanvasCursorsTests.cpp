/*
 * Checks that canvas cursors are made once per name, that plain and badged ones are kept apart,
 * and that their images have the right size, hot spot and opaque places.
 */
#include "VorellApp/Editor/CanvasCursors.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

TEST(CanvasCursorsTest, EachCursorIsMadeOnceAndNamedAndBadgedOnesAreApart) {
  const QCursor& first = namedCursor("vorell.tool.arrow");
  const QCursor& again = namedCursor("vorell.tool.arrow");
  const QCursor& named = namedCursor("vorell.cut");
  const QCursor& badged = badgedCursor("vorell.cut");

  // Compares addresses, not looks: the second request must return the very same object.
  EXPECT_EQ(&first, &again);
  EXPECT_NE(&named, &badged);
  EXPECT_EQ(named.hotSpot(), QPoint(16, 16));
}

TEST(CanvasCursorsTest, TheCrosshairIsThirtyTwoPointsAtTheScreensScaleWithItsBadgeAtTheLowerRight) {
  const QImage sharp = namedCursorImage("vorell.tool.pen", 2);

  EXPECT_EQ(sharp.size(), QSize(64, 64));
  EXPECT_EQ(sharp.devicePixelRatio(), 2);
  // The badge is white at its middle edge; the gap around the hot spot stays clear.
  EXPECT_EQ(qAlpha(sharp.pixel(2 * 19, 2 * 25)), 255);
  // Pixel 32 at scale 2 is point 16, the hot spot itself.
  EXPECT_EQ(qAlpha(sharp.pixel(32, 32)), 0);
  EXPECT_EQ(qAlpha(sharp.pixel(2 * 6, 2 * 6)), 0);
}

TEST(CanvasCursorsTest, TheBadgedArrowKeepsTheArrowsHotSpotAndMakesRoomForTheBadge) {
  QPoint hotSpot;
  const QImage image = badgedCursorImage("vorell.cut", 1, &hotSpot);

  // The badge begins 7 right of and 13 below the hot spot, so the image must reach at least 21.5
  // to the right of it and 26.5 below it.
  EXPECT_GE(image.width(), hotSpot.x() + 7 + 13.5 + 1);
  EXPECT_GE(image.height(), hotSpot.y() + 13 + 13.5);
  EXPECT_EQ(qAlpha(image.pixel(hotSpot.x() + 7 + 7, hotSpot.y() + 13 + 1)), 255);
}

}  // namespace
