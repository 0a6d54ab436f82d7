#include "VorellCore/Placement/ToolbarPlacement.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// A 1920 × 1080 screen with 40 points taken at the bottom and at the top; y upward.
const QRectF visible(0, 40, 1920, 1000);
const QSizeF bar(600, 52);

struct ToolbarCase {
  const char* name;
  QRectF place;
  QRectF visible;
  QSizeF size;
  QPointF origin;
};

const ToolbarCase toolbarCases[] = {
    {"CentredTwoPointsBelow", QRectF(500, 400, 400, 300), visible, bar, QPointF(400, 346)},
    // The bottom lies within the bar's height above the usable bottom edge.
    {"AboveWhenNoRoomBelow", QRectF(500, 60, 400, 300), visible, bar, QPointF(400, 362)},
    {"InsideWhenItFillsTheHeight", QRectF(500, 40, 400, 1000), visible, bar, QPointF(400, 46)},
    // Six points above the larger of the two bottoms: the usable frame's here.
    {"InsideAboveTheUsableBottom", QRectF(500, 0, 400, 1080), visible, bar, QPointF(400, 46)},
    {"InsideAboveThePicturesBottom", QRectF(500, 41, 400, 1000), visible, bar, QPointF(400, 47)},
    {"LeftEdgeKeepsEightPoints", QRectF(0, 400, 200, 300), visible, bar, QPointF(8, 346)},
    {"RightEdgeKeepsEightPoints", QRectF(1800, 400, 120, 300), visible, bar, QPointF(1312, 346)},
    {"RightEdgeWinsForAWideBar", QRectF(500, 400, 400, 300), visible, QSizeF(2000, 52), QPointF(-88, 346)},
    {"SecondScreenLeftEdge", QRectF(1920, 400, 100, 300), QRectF(1920, 0, 1280, 1024), bar, QPointF(1928, 346)},
};

class ToolbarPlacementTable : public ::testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarPlacementTable, PlacesTheBarAgainstPictureAndScreen) {
  const auto& row = GetParam();

  const QPointF origin = placeToolbar(row.place, row.visible, row.size);

  EXPECT_EQ(origin, row.origin);
}

INSTANTIATE_TEST_SUITE_P(ToolbarPlacement, ToolbarPlacementTable, ::testing::ValuesIn(toolbarCases),
                         VorellTest::CaseName{});

}  // namespace
