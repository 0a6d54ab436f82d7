/*
 * Checks thumbnails drawn from a picture file together with the marks and crop kept in a sidecar
 * beside it. A test writes a picture at a chosen resolution, adds a sidecar where it needs one,
 * and asks for a thumbnail by the length of its longer side in points and a scale. The resolution
 * matters because the sidecar's coordinates are in points: at 144 dots per inch a point is two
 * pixels. Further tests cover an already decoded picture lent by the caller and the cases that
 * have to give no thumbnail at all.
 */
#include "VorellCore/Library/PictureThumbnail.h"

#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vorell;

namespace {

// A picture whose quarters and grid show where each part lands, at the resolution given.
std::filesystem::path writePicture(const std::filesystem::path& url, QSize size, double dotsPerInch) {
  // The new image's pixels are uninitialised, so the four rectangles have to cover it completely.
  // The right and bottom ones take the size minus its half, which leaves no gap when a side is
  // odd.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(235, 120, 80));
  painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height() / 2, QColor(90, 170, 230));
  painter.fillRect(0, size.height() / 2, size.width() / 2, size.height() - size.height() / 2, QColor(120, 200, 120));
  painter.fillRect(size.width() / 2, size.height() / 2, size.width() - size.width() / 2,
                   size.height() - size.height() / 2, QColor(240, 220, 90));
  painter.setPen(QColor(40, 40, 60));
  for (int x = 0; x < size.width(); x += 50) painter.drawLine(x, 0, x, size.height());
  for (int y = 0; y < size.height(); y += 50) painter.drawLine(0, y, size.width(), y);
  painter.end();
  // PNG stores whole dots per metre: 144 / 0.0254 = 5669.3 becomes 5669, which reads back as about
  // 143.99 dots per inch.
  const int perMetre = static_cast<int>(std::lround(dotsPerInch / 0.0254));
  image.setDotsPerMeterX(perMetre);
  image.setDotsPerMeterY(perMetre);
  // An EXPECT, because the fatal ASSERT macros can't be used in a function that returns a value.
  EXPECT_TRUE(image.save(QString::fromStdString(url.string()), "PNG"));
  return url;
}

// One arrow, one text and one filled block, with a crop at (20, 10) of 200 × 180, all in points.
// At 144 dots per inch the 600 × 400 picture is 300 × 200 points, so the crop, which ends at (220,
// 190), lies inside it.
const char* markedSidecar =
    R"({"annotations":[)"
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","shape":{"arrow":{"from":[40,40],"to":[140,110]}},)"
    R"("style":{"arrowHeads":"end","color":{"alpha":1,"blue":0,"green":0,"red":1},"fontSize":20,"isDashed":false,"lineWidth":6}},)"
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E","shape":{"text":{"origin":[30,150],"string":"Vorell"}},)"
    R"("style":{"arrowHeads":"end","color":{"alpha":1,"blue":0.8,"green":0.2,"red":0.1},"fontSize":24,"isDashed":false,"lineWidth":4}},)"
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4F","shape":{"block":{"_0":[[160,20],[40,30]]}},)"
    R"("style":{"arrowHeads":"end","color":{"alpha":1,"blue":0,"green":0,"red":0},"fontSize":20,"isDashed":false,"lineWidth":4}})"
    R"(],"crop":[[20,10],[200,180]],"version":1})";

QString fixture(const QString& name) {
  // The build defines the folder as a string literal, which the compiler joins with the text after
  // it.
  return QStringLiteral(VORELL_TEST_FIXTURES "/thumbnails/") + name;
}

TEST(PictureThumbnail, DrawsTheMarksAndTheCropAsTheGoldenShows) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "marked.png", QSize(600, 400), 144);
  // The path comes from the library's own function, so the sidecar lies exactly where the drawing
  // code looks for it.
  VorellTest::writeFile(AnnotationStorage::sidecarURL(url), markedSidecar);

  const auto thumbnail = renderPictureThumbnail(url, 100, 2);

  ASSERT_TRUE(thumbnail);
  // The crop of 200 × 180 points at 2 dots per point is 400 × 360 pixels; its longer side
  // gets size × scale pixels.
  EXPECT_EQ(thumbnail->size(), QSize(200, 180));
  EXPECT_DOUBLE_EQ(thumbnail->devicePixelRatio(), 2);
  // The result is saved beside the test program before the comparison, so it can be looked at even
  // when a later check fails.
  const QString reviewFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/thumbnail-review");
  QDir().mkpath(reviewFolder);
  thumbnail->save(reviewFolder + QStringLiteral("/marked-crop.png"));
  const QImage golden = QImage(fixture(QStringLiteral("marked-crop.png"))).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(golden.isNull());
  ASSERT_EQ(golden.size(), thumbnail->size());
  // Both pictures are brought to one format so that their pixel values can be compared directly.
  const QImage made = thumbnail->convertToFormat(QImage::Format_ARGB32);
  int differing = 0;
  for (int y = 0; y < made.height(); ++y) {
    for (int x = 0; x < made.width(); ++x) {
      const QRgb a = made.pixel(x, y);
      const QRgb b = golden.pixel(x, y);
      // A pixel counts as different when one colour channel is more than 24 levels off; alpha is
      // not looked at.
      if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
          std::abs(qBlue(a) - qBlue(b)) > 24) {
        ++differing;
      }
    }
  }
  // For 200 × 180 = 36,000 pixels the limit is 180, so fewer than half a percent may differ.
  EXPECT_LT(differing, made.width() * made.height() / 200);
}

TEST(PictureThumbnail, WithoutASidecarIsThePlainPictureShrunk) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "plain.png", QSize(800, 400), 72);

  const auto thumbnail = renderPictureThumbnail(url, 100, 2);

  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->size(), QSize(200, 100));
  // The picture shrinks by four, so (160, 30) shows the area around (640, 120), which lies in the
  // top right quarter and away from the grid lines at 600, 650, 100 and 150.
  const QColor topRight = thumbnail->pixelColor(160, 30);
  EXPECT_NEAR(topRight.red(), 90, 8);
  EXPECT_NEAR(topRight.green(), 170, 8);
  EXPECT_NEAR(topRight.blue(), 230, 8);
}

struct DecodedCase {
  const char* name;
  bool marked;
  QSize picture;
  // Length of the thumbnail's longer side in points; multiplied by the scale it gives the most
  // pixels that side may get.
  double size;
  double scale;
};

class FromDecoded : public ::testing::TestWithParam<DecodedCase> {};

// The editor lends the picture it decoded; the thumbnail must not tell the difference.
TEST_P(FromDecoded, IsTheSameAsFromTheFile) {
  const auto& row = GetParam();
  VorellTest::TemporaryFolder folder;
  // A marked picture needs 144 dots per inch for the sidecar's points to match its pixels; a plain
  // one uses 72, where a point is one pixel.
  const auto url = writePicture(folder / "shot.png", row.picture, row.marked ? 144 : 72);
  if (row.marked) VorellTest::writeFile(AnnotationStorage::sidecarURL(url), markedSidecar);
  const QImage decoded(QString::fromStdString(url.string()), "PNG");

  const auto fromFile = renderPictureThumbnail(url, row.size, row.scale);
  // The picture lends only its pixels; the path is still passed along and leads to the sidecar.
  const auto fromDecoded = renderPictureThumbnail(decoded, url, row.size, row.scale);

  ASSERT_TRUE(fromFile);
  ASSERT_TRUE(fromDecoded);
  EXPECT_EQ(fromDecoded->size(), fromFile->size());
  EXPECT_DOUBLE_EQ(fromDecoded->devicePixelRatio(), fromFile->devicePixelRatio());
  const QImage a = fromDecoded->convertToFormat(QImage::Format_ARGB32);
  const QImage b = fromFile->convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  // The size check in the condition keeps the loop from reading outside b when the size
  // expectation above has failed, since that one doesn't end the test.
  for (int y = 0; y < a.height() && a.size() == b.size(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  // Qt's reader rounds its scaling a little differently: at most one level, never more.
  EXPECT_LE(largest, 1);
}

// The marked case shrinks the 400 × 360 pixel crop to a longer side of 100. The last one asks for
// 260 × 2 = 520 pixels from a picture only 50 wide, so neither path may enlarge it.
INSTANTIATE_TEST_SUITE_P(Cases, FromDecoded,
                         ::testing::Values(DecodedCase{"Plain", false, QSize(800, 400), 100, 2},
                                           DecodedCase{"MarksAndCrop", true, QSize(600, 400), 100, 1},
                                           DecodedCase{"SmallerThanAsked", false, QSize(50, 40), 260, 2}),
                         VorellTest::CaseName{});

TEST(PictureThumbnail, ADecodedPictureOfAnotherSizeGivesNothing) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "shot.png", QSize(800, 400), 72);
  // Half the size but the same proportions, so only a comparison of the exact dimensions can
  // notice that it isn't the picture in the file.
  QImage other(400, 200, QImage::Format_RGB32);
  other.fill(Qt::black);

  EXPECT_FALSE(renderPictureThumbnail(other, url, 100, 2));
}

TEST(PictureThumbnail, NeverEnlargesASmallPicture) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "small.png", QSize(50, 40), 72);

  // This asks for up to 520 pixels; the picture keeps its own 50 × 40 instead.
  const auto thumbnail = renderPictureThumbnail(url, 260, 2);

  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->size(), QSize(50, 40));
}

TEST(PictureThumbnail, ACropWhollyOutsideThePictureIsIgnored) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "outside.png", QSize(400, 200), 72);
  // At 72 dots per inch points equal pixels, so a crop that begins at (900, 900) misses the 400 ×
  // 200 picture entirely. The whole picture is used instead and gives 100 × 50.
  VorellTest::writeFile(AnnotationStorage::sidecarURL(url),
                        R"({"annotations":[],"crop":[[900,900],[50,50]],"version":1})");

  const auto thumbnail = renderPictureThumbnail(url, 50, 2);

  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->size(), QSize(100, 50));
}

TEST(PictureThumbnail, EditsThisVersionCannotShowGiveNothing) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "later.png", QSize(100, 100), 72);
  // The other sidecars here have version 1. With an unknown version no thumbnail is made at all,
  // not even one without the edits, which would show something other than what was saved.
  VorellTest::writeFile(AnnotationStorage::sidecarURL(url), R"({"annotations":[],"version":9})");

  EXPECT_FALSE(renderPictureThumbnail(url, 50, 2));
}

TEST(PictureThumbnail, PicturesBeyondTwoHundredAndSixtyEightMegapixelsGetNothing) {
  VorellTest::TemporaryFolder folder;
  // Only the header: a PNG that says it is 20,000 × 15,000 pixels.
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(Qt::white);
  const auto url = folder / "huge.png";
  image.save(QString::fromStdString(url.string()), "PNG");
  QFile file(QString::fromStdString(url.string()));
  // The real one-pixel file is patched in place, so its remaining chunks stay as the writer made
  // them.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const auto put = [&](int offset, quint32 value) {
    for (int index = 0; index < 4; ++index)
      bytes[offset + index] = static_cast<char>((value >> (24 - 8 * index)) & 0xff);
  };
  // Width starts at byte 16, after the 8-byte signature, the 4-byte length and the 4-byte type;
  // height follows at 20. Both are stored with the highest byte first, and 20,000 × 15,000 makes
  // 300 million pixels.
  put(16, 20000);
  put(20, 15000);
  // The header's checksum covers the chunk's type and body.
  quint32 crc = 0xffffffffu;
  // Runs over the 4 type bytes and the 13 body bytes from offset 12. Subtracting the low bit from
  // zero gives a mask of all ones or all zeros, so the polynomial is mixed in only when that bit
  // was set.
  for (int index = 12; index < 12 + 4 + 13; ++index) {
    crc ^= static_cast<unsigned char>(bytes[index]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  // The checksum follows the body at 16 + 13 = 29, with its bits inverted as the PNG format
  // demands.
  put(29, crc ^ 0xffffffffu);
  // The length hasn't changed, so writing from the start replaces the whole file; closing it
  // flushes the bytes before the reader opens it.
  file.seek(0);
  file.write(bytes);
  file.close();

  // Shows that the patched header is readable, so the refusal that follows isn't caused by a
  // header nobody could parse.
  ASSERT_EQ(readPictureHeader(url).pixelSize, QSize(20000, 15000));
  EXPECT_FALSE(renderPictureThumbnail(url, 260, 2));
}

struct DensityCase {
  const char* name;
  std::optional<double> dotsPerInch;
  int dotsPerPoint;
};

class Density : public ::testing::TestWithParam<DensityCase> {};

TEST_P(Density, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(dotsPerPoint(GetParam().dotsPerInch), GetParam().dotsPerPoint);
}

// Dots per inch are divided by 72 and rounded: 100 gives 1.39 and so 1, while 108 gives exactly
// 1.5 and so 2. The result is at least 1, since 10 would otherwise round to 0, and an unknown
// resolution also counts as 1.
INSTANTIATE_TEST_SUITE_P(Cases, Density,
                         ::testing::Values(DensityCase{"Missing", std::nullopt, 1}, DensityCase{"Screen", 72, 1},
                                           DensityCase{"Hundred", 100, 1}, DensityCase{"HalfwayUp", 108, 2},
                                           DensityCase{"Double", 144, 2}, DensityCase{"Tiny", 10, 1}),
                         VorellTest::CaseName{});

TEST(PictureThumbnail, ReadsTheResolutionFromTheHeader) {
  VorellTest::TemporaryFolder folder;
  const auto url = writePicture(folder / "retina.png", QSize(60, 40), 144);

  const PictureHeader header = readPictureHeader(url);

  EXPECT_EQ(header.pixelSize, QSize(60, 40));
  ASSERT_TRUE(header.dotsPerInch);
  // The tolerance covers the rounding to whole dots per metre in the file.
  EXPECT_NEAR(*header.dotsPerInch, 144, 0.1);
}

}  // namespace
