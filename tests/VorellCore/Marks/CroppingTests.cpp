/*
 * Checks the geometry of a crop frame, from finding and dragging its handles to cutting the pixels
 * out of an image. Frames are in picture points with y growing downwards, and a negative width or
 * height means the same area measured from the opposite edge. Dragging, moving and drawing a frame
 * hold it to the picture, clamped then decides whether the result is worth keeping as a crop, and
 * cropImage takes an optional rectangle of that kind together with a scale from points to pixels.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/Cropping.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

using namespace Vorell;
using Cropping::Handle;

namespace {

TEST(Cropping, HandlePointsGoRoundTheFrame) {
  const PictureRect frame{10, 20, 40, -10};
  // Clockwise from the top left, in the order of allHandles. The height of -10 from y 20 spans 10
  // to 20, so the top edge lies at 10. The loop indexes this list by handle, so it needs an entry
  // for each one.
  const std::vector<PicturePoint> expected{{10, 10}, {30, 10}, {50, 10}, {50, 15},
                                           {50, 20}, {30, 20}, {10, 20}, {10, 15}};

  for (std::size_t i = 0; i < Cropping::allHandles.size(); ++i) {
    EXPECT_EQ(Cropping::handlePoint(Cropping::allHandles[i], frame), expected[i]) << i;
  }
}

struct HandleAtCase {
  const char* name;
  PicturePoint point;
  PictureRect rect;
  double tolerance;
  std::optional<Handle> expected;
};

class HandleAtTest : public ::testing::TestWithParam<HandleAtCase> {};

TEST_P(HandleAtTest, FindsCornersFirst) {
  EXPECT_EQ(Cropping::handleAt(GetParam().point, GetParam().rect, GetParam().tolerance), GetParam().expected);
}

// At (6, 1) the top middle (7.5, 0) is about 1.8 away and the top left corner about 6.1, yet the
// corner wins because corners within reach go first. On a small frame the middles would otherwise
// crowd them out. (103, 4) lies exactly 5 from (100, 0), so the tolerance itself still counts.
INSTANTIATE_TEST_SUITE_P(
    Points, HandleAtTest,
    ::testing::Values(HandleAtCase{"cornerBeatsNearerMiddle", {6, 1}, {0, 0, 15, 15}, 10, Handle::topLeft},
                      HandleAtCase{"middleOfEdge", {50, 102}, {0, 0, 100, 100}, 5, Handle::bottom},
                      HandleAtCase{"atTolerance", {103, 4}, {0, 0, 100, 100}, 5, Handle::topRight},
                      HandleAtCase{"nothingInReach", {50, 50}, {0, 0, 100, 100}, 5, std::nullopt}),
    VorellTest::CaseName());

struct DragCase {
  const char* name;
  Handle handle;
  PictureRect rect;
  PicturePoint point;
  PictureSize size;
  PictureRect expected;
};

class DraggedTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DraggedTest, MovesOnlyOwnedEdges) {
  EXPECT_EQ(Cropping::dragged(GetParam().handle, GetParam().rect, GetParam().point, GetParam().size),
            GetParam().expected);
}

// Edges the handle does not own stay put, and a side never gets shorter than 8. With the right
// edge at 300, dragging the left one to 500 stops at 292. A point outside the picture counts as
// the nearest one inside: (-50, -50) acts as (0, 0), which leaves the bottom right at the minimum
// of 8 by 8.
INSTANTIATE_TEST_SUITE_P(
    Drags, DraggedTest,
    ::testing::Values(
        DragCase{"leftPastRightStopsAtMinimum",
                 Handle::left,
                 {100, 100, 200, 200},
                 {500, 0},
                 {1000, 1000},
                 {292, 100, 8, 200}},
        DragCase{"bottomRightOutsidePicture",
                 Handle::bottomRight,
                 {100, 100, 200, 200},
                 {-50, -50},
                 {400, 300},
                 {100, 100, 8, 8}},
        DragCase{"topHeldInPicture", Handle::top, {100, 100, 200, 100}, {0, -40}, {400, 300}, {100, 0, 200, 200}},
        DragCase{"rightHeldInPicture", Handle::right, {100, 100, 100, 100}, {900, 0}, {400, 300}, {100, 100, 300, 100}},
        DragCase{"topLeftFree", Handle::topLeft, {100, 100, 100, 100}, {50, 60}, {400, 300}, {50, 60, 150, 140}}),
    VorellTest::CaseName());

TEST(Cropping, MovedFramesStayInThePicture) {
  EXPECT_EQ(Cropping::moved({10, 10, 50, 50}, 500, -500, {400, 300}), (PictureRect{350, 0, 50, 50}));
  EXPECT_EQ(Cropping::moved({10, 10, 50, 50}, 5, 6, {400, 300}), (PictureRect{15, 16, 50, 50}));
  // A frame wider than the picture has no room to move: the furthest x would be 400 - 500 = -100,
  // so it is held at 0 and keeps its width.
  EXPECT_EQ(Cropping::moved({10, 10, 500, 50}, 30, 0, {400, 300}), (PictureRect{0, 10, 500, 50}));
}

TEST(Cropping, BetweenHoldsBothPoints) {
  EXPECT_EQ(Cropping::between({300, -5}, {-20, 500}, {400, 300}), (PictureRect{0, 0, 300, 300}));
  // No minimum size applies here, so a width of 0 is a valid result; clamped is what turns small
  // frames away.
  EXPECT_EQ(Cropping::between({5, 5}, {5, 9}, {400, 300}), (PictureRect{5, 5, 0, 4}));
}

struct ClampCase {
  const char* name;
  PictureRect rect;
  std::optional<PictureRect> expected;
};

class ClampedTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedTest, KeepsOnlyAUsefulCrop) {
  EXPECT_EQ(Cropping::clamped(GetParam().rect, {400, 300}), GetParam().expected);
}

// No value stands for two outcomes: the frame covers the picture to within half a point, or too
// little of it is left. {0.4, 0, 399.7, 300} misses 0.4 on the left and counts as the whole
// picture, while a gap of 1 is a real crop. The frame is cut to the picture first, so 380 + 50
// ends at 400 and leaves a width of 20.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ClampedTest,
    ::testing::Values(ClampCase{"coversWholePicture", {-10, -10, 500, 500}, std::nullopt},
                      ClampCase{"withinHalfAPoint", {0.4, 0, 399.7, 300}, std::nullopt},
                      ClampCase{"onePointIn", {1, 0, 399, 300}, PictureRect{1, 0, 399, 300}},
                      ClampCase{"tooNarrow", {10, 10, 7.9, 100}, std::nullopt},
                      ClampCase{"exactlyMinimum", {10, 10, 8, 8}, PictureRect{10, 10, 8, 8}},
                      ClampCase{"negativeSizeStandardised", {50, 60, -40, -50}, PictureRect{10, 10, 40, 50}},
                      ClampCase{"outsidePicture", {500, 10, 50, 50}, std::nullopt},
                      ClampCase{"cutAtEdge", {380, 10, 50, 50}, PictureRect{380, 10, 20, 50}}),
    VorellTest::CaseName());

TEST(Cropping, CropImageTakesWholePixels) {
  QImage image(100, 80, QImage::Format_ARGB32);
  image.fill(Qt::white);
  image.setPixelColor(20, 20, Qt::red);

  const QImage same = Cropping::cropImage(image, std::nullopt, 2);
  // At scale 2 the edges fall on 20.5 and 60.5. The near edge rounds down to 20 and the far one up
  // to 61, which gives 41 pixels and puts the red pixel at (20, 20) first.
  const QImage cut = Cropping::cropImage(image, PictureRect{10.25, 10.25, 20, 20}, 2);
  // Starts at pixel (90, 70) of a 100 by 80 image, so 10 by 10 pixels remain. The next one starts
  // at 120, beyond both edges, and yields a null image.
  const QImage edge = Cropping::cropImage(image, PictureRect{45, 35, 20, 20}, 2);
  const QImage outside = Cropping::cropImage(image, PictureRect{60, 60, 20, 20}, 2);

  EXPECT_EQ(same, image);
  EXPECT_EQ(cut.size(), QSize(41, 41));
  EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(edge.size(), QSize(10, 10));
  EXPECT_TRUE(outside.isNull());
}

}  // namespace
