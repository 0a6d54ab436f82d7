#include "VorellCore/Capture/MarkupPlace.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

const Display primary{1, QRectF(0, 0, 1440, 900), 2};
const Display left{2, QRectF(-1280, 100, 1280, 1024), 1};

struct PlaceCase {
  const char* name;
  CaptureTarget target;
  QSize picturePixels;
  double scale;
  double firstScreenHeight;
  std::optional<QRectF> place;
};

const PlaceCase placeCases[] = {
    // y = 900 - 100 - 150: the picture's bottom edge, counted from the primary's bottom.
    {"RegionOnTheHiDpiPrimary", CaptureTarget::region(1, QRectF(50, 100, 200, 150)), QSize(400, 300), 2, 900,
     QRectF(50, 650, 200, 150)},
    {"RegionOnADisplayLowerLeft", CaptureTarget::region(2, QRectF(10, 20, 100, 50)), QSize(100, 50), 1, 900,
     QRectF(-1270, 730, 100, 50)},
    // A window cut to its display is placed by its frame's corner with the picture's size.
    {"WindowByItsFrame", CaptureTarget::window(77, QRectF(-40, 300, 500, 400)), QSize(1000, 800), 2, 900,
     QRectF(-40, 200, 500, 400)},
    // Pictured only where the screens are: the picture starts at the left screen's edge and
    // at the top of the primary, 200 by 100 points of a 300 by 150 frame.
    {"WindowPastTheScreensByItsPicturedPart", CaptureTarget::window(78, QRectF(-1380, -50, 300, 150)), QSize(200, 100),
     1, 900, QRectF(-1280, 800, 200, 100)},
    {"WholeDisplay", CaptureTarget::display(2), QSize(1280, 1024), 1, 900, QRectF(-1280, -224, 1280, 1024)},
    {"NoScreens", CaptureTarget::region(1, QRectF(0, 0, 10, 10)), QSize(20, 20), 2, 0, QRectF(0, -10, 10, 10)},
    {"DisplayGone", CaptureTarget::region(9, QRectF(0, 0, 10, 10)), QSize(10, 10), 1, 900, std::nullopt},
    {"WholeDisplayGone", CaptureTarget::display(9), QSize(10, 10), 1, 900, std::nullopt},
};

class MarkupPlaceTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(MarkupPlaceTable, PlacesThePictureWhereItWasTaken) {
  const auto& row = GetParam();

  const auto place = markupPlace(row.target, {primary, left}, row.picturePixels, row.scale, row.firstScreenHeight);

  EXPECT_EQ(place, row.place);
}

INSTANTIATE_TEST_SUITE_P(MarkupPlace, MarkupPlaceTable, ::testing::ValuesIn(placeCases), VorellTest::CaseName{});

}  // namespace
