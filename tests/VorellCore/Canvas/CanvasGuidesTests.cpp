/*
 * Checks the geometry of the guides drawn over the picture: selection outline, handles, crop
 * frame, shade and thirds. Sizes are fixed in screen points, so the functions that need them take
 * the picture length of one screen point and multiply by it. A last test looks up an icon for
 * every canvas tool.
 */
#include "VorellCore/Canvas/CanvasGuides.h"
#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Icons/VorellIcons.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct GuideCase {
  double magnification;
  PictureRect frame;
  double arm;
};

class CanvasGuidesTest : public ::testing::TestWithParam<GuideCase> {};

TEST_P(CanvasGuidesTest, SizesGuidesInScreenPoints) {
  const GuideCase& c = GetParam();
  const double u = 1 / c.magnification;

  const QRectF outline = CanvasGuides::selectionOutline({10, 20, 30, 40}, u);
  const QPen pen = CanvasGuides::outlinePen(Qt::blue, u);
  const QRectF handle = CanvasGuides::handleSquare({50, 60}, u);

  EXPECT_DOUBLE_EQ(outline.left(), 10 - 3 * u);
  EXPECT_DOUBLE_EQ(outline.top(), 20 - 3 * u);
  EXPECT_DOUBLE_EQ(outline.width(), 30 + 6 * u);
  EXPECT_DOUBLE_EQ(outline.height(), 40 + 6 * u);
  EXPECT_DOUBLE_EQ(pen.widthF(), u);
  ASSERT_EQ(pen.dashPattern().size(), 2);
  // QPen measures dashes in pen widths, so they are multiplied by the width to get lengths in the
  // picture.
  EXPECT_DOUBLE_EQ(pen.dashPattern()[0] * pen.widthF(), 4 * u);
  EXPECT_DOUBLE_EQ(pen.dashPattern()[1] * pen.widthF(), 3 * u);
  EXPECT_DOUBLE_EQ(handle.width(), 8 * u);
  EXPECT_DOUBLE_EQ(handle.center().x(), 50);
  EXPECT_DOUBLE_EQ(handle.center().y(), 60);
  EXPECT_DOUBLE_EQ(CanvasGuides::cropArmLength(c.frame, u), c.arm);
}

// An arm is 16 screen points long but at most half the frame's shorter side: a width of 20 gives
// 10, a height of 6 gives 3, and an empty frame gives 0.
INSTANTIATE_TEST_SUITE_P(Zooms, CanvasGuidesTest,
                         ::testing::Values(GuideCase{1, {0, 0, 200, 100}, 16}, GuideCase{4, {0, 0, 200, 100}, 4},
                                           GuideCase{0.5, {0, 0, 200, 100}, 32},
                                           // A frame narrower than 32 screen points shrinks the arms.
                                           GuideCase{1, {0, 0, 20, 100}, 10}, GuideCase{1, {0, 0, 100, 6}, 3},
                                           GuideCase{1, {5, 5, 0, 0}, 0}));

TEST(CanvasGuidesTest, ShadesOnlyOutsideTheCropFrame) {
  const QPainterPath shade = CanvasGuides::cropShade({0, 0, 100, 80}, {20, 20, 40, 30});

  EXPECT_TRUE(shade.contains(QPointF(5, 5)));
  EXPECT_TRUE(shade.contains(QPointF(90, 70)));
  EXPECT_FALSE(shade.contains(QPointF(40, 35)));
}

TEST(CanvasGuidesTest, PutsCropHandlesAroundTheFrameGrownByHalfTheirWidth) {
  const double u = 0.5;

  const QRectF bounds = CanvasGuides::cropHandles({10, 10, 100, 100}, u).boundingRect();

  // With u at 0.5 the handles reach 1 point beyond the frame, to 9 and 111, and the frame's line
  // sits half its width outside, at 9.75.
  EXPECT_DOUBLE_EQ(bounds.left(), 10 - 2 * u);
  EXPECT_DOUBLE_EQ(bounds.bottom(), 110 + 2 * u);
  EXPECT_DOUBLE_EQ(CanvasGuides::cropFrameLine({10, 10, 100, 100}, u).left(), 10 - u / 2);
}

TEST(CanvasGuidesTest, DividesTheFrameInThirds) {
  const auto thirds = CanvasGuides::cropThirds({30, 60, 90, 30});

  // The first two lines are vertical, at 30 + 30 and 30 + 60; the others are horizontal, at 60 +
  // 10 and 60 + 20.
  EXPECT_DOUBLE_EQ(thirds[0].x1(), 60);
  EXPECT_DOUBLE_EQ(thirds[1].x1(), 90);
  EXPECT_DOUBLE_EQ(thirds[2].y1(), 70);
  EXPECT_DOUBLE_EQ(thirds[3].y1(), 80);
  EXPECT_DOUBLE_EQ(thirds[0].y2(), 90);
}

TEST(CanvasToolTest, EveryToolHasItsOwnIcon) {
  for (CanvasTool tool : allCanvasTools) {
    // A null result means that no icon has that name; the message then says which one.
    EXPECT_NE(VorellIcons::named(canvasToolImageName(tool)), nullptr) << canvasToolImageName(tool);
  }
}

}  // namespace
