/*
 * Checks the geometry around a picture in its view: where the visible area may move, how the
 * border and shadow are sized, which part is shown, and the zoom that makes it fit. Every case is
 * plain arithmetic on rectangles and sizes, with no window or widget needed. Border and shadow are
 * measured in the picture's own units, so they shrink as the magnification grows.
 */
#include "VorellCore/Interface/PictureFraming.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// Only the origin is expected, since the visible area may be moved but must keep its proposed
// size.
struct CentringCase {
  const char* name;
  QRectF proposed;
  QRectF document;
  QPointF origin;
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

TEST_P(Centring, CentresSmallDocumentsAndLetsLargeOnesReachTheMiddle) {
  const auto& row = GetParam();

  // Each axis is settled by itself. A document no wider than the view is centred: 200 in 1000
  // gives (200 - 1000) / 2 = -400. A wider one keeps the proposal between minus half the view and
  // its own width less half the view, so 4000 in 1000 allows -500 to 3500.
  const QRectF answer = PictureFraming::centredBounds(row.proposed, row.document);

  EXPECT_DOUBLE_EQ(answer.x(), row.origin.x());
  EXPECT_DOUBLE_EQ(answer.y(), row.origin.y());
  EXPECT_EQ(answer.size(), row.proposed.size());
}

// A 1000 × 800 visible area over documents smaller and larger than it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(
        CentringCase{"SmallDocumentCentredWhereverProposed", {300, -40, 1000, 800}, {0, 0, 200, 100}, {-400, -350}},
        CentringCase{"LargeDocumentKeepsAProposalInside", {500, 700, 1000, 800}, {0, 0, 4000, 3000}, {500, 700}},
        CentringCase{"LargeDocumentPulledLeftStopsWithItsEdgeInTheMiddle",
                     {-900, -900, 1000, 800},
                     {0, 0, 4000, 3000},
                     {-500, -400}},
        CentringCase{"LargeDocumentPulledRightStopsWithItsEdgeInTheMiddle",
                     {9000, 9000, 1000, 800},
                     {0, 0, 4000, 3000},
                     {3500, 2600}},
        CentringCase{
            "WideButLowDocumentScrollsAcrossAndIsCentredDown", {2500, 300, 1000, 800}, {0, 0, 4000, 200}, {2500, -300}},
        CentringCase{"ExactlyAsWideAsTheViewIsCentred", {37, 0, 1000, 800}, {0, 0, 1000, 800}, {0, 0}},
        CentringCase{"DocumentAwayFromTheOrigin", {0, 0, 1000, 800}, {100, 50, 200, 100}, {-300, -300}}),
    VorellTest::CaseName{});

TEST(Centring, WithoutADocumentTheProposalStands) {
  // A fraction and a negative coordinate, so that rounding or clamping would show.
  const QRectF proposed(12.5, -3, 640, 480);

  EXPECT_EQ(PictureFraming::centredBounds(proposed, std::nullopt), proposed);
}

// The unit is 1 divided by the magnification, and dark only changes the opacity of the shadow.
struct EdgeCase {
  const char* name;
  double magnification;
  bool dark;
  double unit;
  double opacity;
};

class Edge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edge, IsOneScreenPointAtEveryZoom) {
  const auto& row = GetParam();

  const auto layout = PictureFraming::edgeLayout(QSizeF(400, 300), row.magnification, row.dark);

  EXPECT_DOUBLE_EQ(layout.borderWidth, row.unit);
  // The edge lies outside the picture by one unit on every side. At four times the unit is 0.25,
  // so 400 × 300 becomes 400.5 × 300.5, starting at -0.25.
  EXPECT_EQ(layout.edge, QRectF(-row.unit, -row.unit, 400 + 2 * row.unit, 300 + 2 * row.unit));
  // The shadow follows the same unit as the border: at a magnification of 0.05 the unit is 20 and
  // the radius 280, which is still 14 points on screen.
  EXPECT_DOUBLE_EQ(layout.shadowRadius, 14 * row.unit);
  EXPECT_EQ(layout.shadowOffset, QPointF(0, 4 * row.unit));
  EXPECT_DOUBLE_EQ(layout.shadowOpacity, row.opacity);
  // One screen point is one point after magnifying.
  EXPECT_DOUBLE_EQ(layout.borderWidth * row.magnification, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Edge,
                         ::testing::Values(EdgeCase{"AtFourTimes", 4, false, 0.25, 0.22},
                                           EdgeCase{"AtActualSizeDark", 1, true, 1, 0.55},
                                           EdgeCase{"AtTheSmallestZoom", 0.05, false, 20, 0.22},
                                           EdgeCase{"AtTheLargestZoomDark", 8, true, 0.125, 0.55}),
                         VorellTest::CaseName{});

// The crop is optional, and cropping takes precedence over it: while it goes on, the whole picture
// is wanted so that the parts outside the crop can be seen.
struct PartCase {
  const char* name;
  std::optional<QRectF> crop;
  bool croppingNow;
  QRectF part;
};

class ShownPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(ShownPart, IsTheWholePictureWhileCroppingElseTheCrop) {
  const auto& row = GetParam();

  EXPECT_EQ(PictureFraming::wantedPart(QSizeF(1440, 900), row.crop, row.croppingNow), row.part);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownPart,
    ::testing::Values(PartCase{"NoCrop", std::nullopt, false, {0, 0, 1440, 900}},
                      PartCase{"NoCropWhileCropping", std::nullopt, true, {0, 0, 1440, 900}},
                      PartCase{"CropShown", QRectF(100, 50, 300, 200), false, {100, 50, 300, 200}},
                      PartCase{"CropToolShowsTheWhole", QRectF(100, 50, 300, 200), true, {0, 0, 1440, 900}}),
    VorellTest::CaseName{});

struct FitCase {
  const char* name;
  QSizeF part;
  bool shrinkOnly;
  double zoom;
};

class Fitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fitting, LeavesTwentyFourPointsOnEverySide) {
  const auto& row = GetParam();

  // The margins take 48 from each side length, leaving 1000 × 750, and the smaller ratio decides:
  // 100 × 1500 gives 750 / 1500 = 0.5. For 50 × 50 the ratio is 15, which is held to 8, or to 1
  // when only shrinking is allowed. A part without area gives 1, as there is nothing to divide by.
  EXPECT_DOUBLE_EQ(PictureFraming::fitZoom(row.part, QSizeF(1048, 798), row.shrinkOnly), row.zoom);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fitting,
                         ::testing::Values(FitCase{"LargePicture", {4000, 3000}, false, 0.25},
                                           FitCase{"LargePictureShrinking", {4000, 3000}, true, 0.25},
                                           FitCase{"SmallPictureEnlargedToTheLimit", {50, 50}, false, 8},
                                           FitCase{"SmallPictureOpensAtActualSize", {50, 50}, true, 1},
                                           FitCase{"TallPictureLimitedByHeight", {100, 1500}, false, 0.5},
                                           FitCase{"NoAreaGivesActualSize", {0, 300}, false, 1}),
                         VorellTest::CaseName{});

}  // namespace
