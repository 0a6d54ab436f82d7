#include "tests/Support/CaseName.h"
#include "VorellCore/Placement/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Vorell;

namespace {

// A screen of 1000 x 800 whose top 30 points are taken by a panel; y downward.
const QRectF visible(0, 30, 1000, 770);
const QSizeF popover(200, 100);

struct PopoverCase {
  const char* name;
  QRectF anchor;
  QSizeF size;
  PopoverEdge edge;
  QPointF expected;
  friend void PrintTo(const PopoverCase& row, std::ostream* out) { *out << row.name; }
};

class PopoverPlacementTest : public ::testing::TestWithParam<PopoverCase> {};

TEST_P(PopoverPlacementTest, PlacesBesideTheAnchor) {
  const PopoverCase& row = GetParam();

  const QPointF origin = placePopover(row.anchor, row.size, row.edge, visible);

  EXPECT_DOUBLE_EQ(origin.x(), row.expected.x());
  EXPECT_DOUBLE_EQ(origin.y(), row.expected.y());
}

// The anchor of 20 x 20 at (490, 390) has its centre at (500, 400).
INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverPlacementTest,
    ::testing::Values(
        PopoverCase{"belowCentred", QRectF(490, 390, 20, 20), popover, PopoverEdge::maxY, QPointF(400, 416)},
        PopoverCase{"aboveCentred", QRectF(490, 390, 20, 20), popover, PopoverEdge::minY, QPointF(400, 284)},
        PopoverCase{"rightCentred", QRectF(490, 390, 20, 20), popover, PopoverEdge::maxX, QPointF(516, 350)},
        PopoverCase{"leftCentred", QRectF(490, 390, 20, 20), popover, PopoverEdge::minX, QPointF(284, 350)},
        // 750 + 6 + 100 passes the bottom at 800, and above there is room.
        PopoverCase{"belowFlipsAbove", QRectF(490, 730, 20, 20), popover, PopoverEdge::maxY, QPointF(400, 624)},
        // 60 − 6 − 100 passes the panel's edge at 30.
        PopoverCase{"aboveFlipsBelow", QRectF(490, 40, 20, 20), popover, PopoverEdge::minY, QPointF(400, 66)},
        PopoverCase{"rightFlipsLeft", QRectF(900, 390, 20, 20), popover, PopoverEdge::maxX, QPointF(694, 350)},
        PopoverCase{"leftFlipsRight", QRectF(50, 390, 20, 20), popover, PopoverEdge::minX, QPointF(76, 350)},
        // Neither side fits a popover taller than the screen: the preferred side, kept at the top.
        PopoverCase{"tooTallKeepsToTheTop", QRectF(490, 390, 20, 20), QSizeF(200, 900), PopoverEdge::maxY,
                    QPointF(400, 30)},
        PopoverCase{"nearLeftEdgeSlidesIn", QRectF(0, 390, 20, 20), popover, PopoverEdge::maxY, QPointF(0, 416)},
        PopoverCase{"nearRightEdgeSlidesIn", QRectF(985, 390, 15, 20), popover, PopoverEdge::maxY, QPointF(800, 416)},
        PopoverCase{"sideNearTopSlidesDown", QRectF(490, 35, 20, 20), popover, PopoverEdge::maxX, QPointF(516, 30)}),
    VorellTest::CaseName());

}  // namespace
