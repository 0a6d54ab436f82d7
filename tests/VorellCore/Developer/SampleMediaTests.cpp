/*
 * Checks the generated media: numbered video frames, a sine tone and a still picture with grey
 * bars for text. Expected values are worked out from position and time, so the tests need no
 * stored reference files. The still picture is examined in memory first, then through the function
 * that writes it as a PNG and reports failure as an error value.
 */
#include "VorellCore/Developer/SampleMedia.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

struct FramePixel {
  int index, count, x, y;
  int blue, green, red;
};

// Green follows the column, red the row and blue the frame number, each cut to a whole number.
// Column 5 gives 5 * 255 / 640 = 1.99, so 1. The blue values fit 60 + 190 * index / count: frame
// 90 of 180 gives 155.
TEST(SampleMediaTest, FramePixelsInMemoryOrder) {
  const FramePixel cases[] = {
      {0, 180, 0, 0, 60, 0, 0},           {0, 180, 639, 359, 60, 254, 254}, {179, 180, 0, 0, 248, 0, 0},
      {90, 180, 320, 180, 155, 127, 127}, {0, 1, 1, 0, 60, 0, 0},           {1, 2, 5, 359, 155, 1, 254},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << each.index << "/" << each.count << " at " << each.x << ","
                                    << each.y);

    const QImage picture = SampleMedia::frame(each.index, each.count);

    ASSERT_EQ(picture.size(), QSize(640, 360));
    // Four bytes a pixel, read raw because the order in memory is what is being tested: blue,
    // green, red, alpha.
    const auto* bytes = picture.constScanLine(each.y) + each.x * 4;
    EXPECT_EQ(bytes[0], each.blue);
    EXPECT_EQ(bytes[1], each.green);
    EXPECT_EQ(bytes[2], each.red);
    EXPECT_EQ(bytes[3], 255);
  }
}

// Thirty frames a second, with a part of a frame dropped: 0.999 s is 29.97 frames, so 29. Negative
// and NaN lengths give 0.
TEST(SampleMediaTest, FrameCountCutsToWholeFrames) {
  EXPECT_EQ(SampleMedia::frameCount(6), 180);
  EXPECT_EQ(SampleMedia::frameCount(1.0 / 30 - 1e-9), 0);
  EXPECT_EQ(SampleMedia::frameCount(0.999), 29);
  EXPECT_EQ(SampleMedia::frameCount(-1), 0);
  EXPECT_EQ(SampleMedia::frameCount(std::nan("")), 0);
}

TEST(SampleMediaTest, ToneIsA440HertzSineAtOneFifth) {
  constexpr int rate = 48'000;
  double sumOfSquares = 0;
  int crossings = 0;
  float before = SampleMedia::toneSample(0, rate);
  for (std::int64_t index = 1; index < rate; ++index) {
    const float value = SampleMedia::toneSample(index, rate);
    sumOfSquares += static_cast<double>(value) * value;
    // A sine changes sign twice a period, so 440 periods in one second make 880 crossings. The
    // check allows one either way, as a crossing at the edge of the second may fall outside the
    // loop.
    if ((before < 0) != (value < 0)) ++crossings;
    before = value;
  }

  EXPECT_EQ(SampleMedia::toneSample(0, rate), 0.0f);
  // The root mean square of a sine is its peak divided by the square root of 2, here about 0.141.
  // Leaving out sample 0 changes nothing, because it is zero.
  EXPECT_NEAR(std::sqrt(sumOfSquares / rate), 0.2 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(crossings, 880, 1);
}

// Grey rows crossed by a column, bottom edge measured up from the picture's bottom.
struct GreyRow {
  int bottomFromBelow;
  int top;
};
// Walks one column downwards, opening a row where grey begins and filling in its bottom at the
// first pixel that is no longer grey. In a picture 900 high, a row that ends before y = 765 gets
// 135. A row touching the lower edge keeps its initial 0, which is the right distance.
std::vector<GreyRow> greyRowsAt(const QImage& picture, int x) {
  std::vector<GreyRow> rows;
  const QRgb grey = qRgb(217, 217, 217);
  for (int y = 0; y < picture.height(); ++y) {
    const bool isGrey = picture.pixel(x, y) == grey;
    const bool wasGrey = y > 0 && picture.pixel(x, y - 1) == grey;
    if (isGrey && !wasGrey) rows.push_back({0, y});
    if (!isGrey && wasGrey) rows.back().bottomFromBelow = picture.height() - y;
  }
  return rows;
}
// Counts grey pixels over the full width, so bars side by side would be added together.
int greyWidthAt(const QImage& picture, int y) {
  int width = 0;
  for (int x = 0; x < picture.width(); ++x) width += picture.pixel(x, y) == qRgb(217, 217, 217) ? 1 : 0;
  return width;
}

TEST(SampleMediaTest, PictureHasRowsOfTextFromTheBottom) {
  const auto made = SampleMedia::samplePicture(1400, 900, 0.6);

  ASSERT_TRUE(std::holds_alternative<QImage>(made));
  const QImage& picture = std::get<QImage>(made);
  ASSERT_EQ(picture.size(), QSize(1400, 900));
  const auto rows = greyRowsAt(picture, 215);
  ASSERT_EQ(rows.size(), 15u);
  // The list runs from the top; the first row laid is the lowest.
  EXPECT_EQ(rows.back().bottomFromBelow, 135);
  // Fifteen rows lie 40 pixels apart, which puts the top one at 135 + 560 = 695 from below.
  EXPECT_EQ(rows.front().bottomFromBelow, 135 + 14 * 40);
  EXPECT_EQ(greyWidthAt(picture, rows.back().top + 7), 420);
  EXPECT_EQ(greyWidthAt(picture, rows[rows.size() - 2].top + 7), 560);
  // The fifth row from below has the width of the first again.
  EXPECT_EQ(greyWidthAt(picture, rows[rows.size() - 5].top + 7), 420);
  EXPECT_EQ(picture.pixel(700, 450), qRgb(255, 255, 255));
}

// The hue moves from the given 0.6 to 0.7 at the opposite corner. Image rows count from the top,
// so the bottom left is y = 99.
TEST(SampleMediaTest, PictureBlendsFromItsHueAtTheBottomLeft) {
  const QImage picture = std::get<QImage>(SampleMedia::samplePicture(200, 100, 0.6));

  const QColor bottomLeft = picture.pixelColor(0, 99);
  const QColor topRight = picture.pixelColor(199, 0);

  EXPECT_NEAR(bottomLeft.hsvHueF(), 0.6, 0.01);
  EXPECT_NEAR(bottomLeft.hsvSaturationF(), 0.5, 0.02);
  EXPECT_NEAR(topRight.hsvHueF(), 0.7, 0.01);
  EXPECT_NEAR(topRight.valueF(), 1.0, 0.01);
}

TEST(SampleMediaTest, WritesAPngInPlaceOfAnOldFileAndRefusesNoSize) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "page.png", "old");

  const auto written = SampleMedia::makeSamplePicture(folder / "page.png", 300.7, 200.2, 0.1);
  const auto empty = SampleMedia::makeSamplePicture(folder / "empty.png", 0, 10, 0.1);
  const auto missing = SampleMedia::makeSamplePicture(folder / "gone" / "page.png", 30, 20, 0.1);

  // The result is an optional error, so no value means the file was written. The size is cut, not
  // rounded: 300.7 by 200.2 becomes 300 by 200.
  EXPECT_FALSE(written.has_value());
  EXPECT_EQ(QImage(QString::fromStdString((folder / "page.png").string())).size(), QSize(300, 200));
  EXPECT_EQ(empty, CaptureError::encodingFailed);
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.png"));
  EXPECT_EQ(missing, CaptureError::encodingFailed);
}

}  // namespace
