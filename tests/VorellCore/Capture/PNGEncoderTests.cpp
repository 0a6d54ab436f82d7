/*
 * Encodes generated pictures with PNGEncoder under several writer settings and reads the bytes
 * back with Qt's PNG reader. Pixels, alpha channel and resolution must survive the trip, and calls
 * from several threads must not disturb one another. The pictures come from pictureOf, which gives
 * the same pixels for the same shape on every run, so a failure can be repeated.
 */
#include "VorellCore/Capture/PNGEncoder.h"
#include "tests/Support/CaseName.h"

#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace Vorell;
using PNGEncoder::Writer;

namespace {

// The sizes range from a single pixel to thousands of rows and include odd and very narrow widths,
// with and without alpha.
struct PictureCase {
  const char* name;
  int width;
  int height;
  bool alpha;
  // The top half noise in every channel, which the writer stores rather than compresses.
  bool noiseAbove = false;
};

// Colours that exercise every row filter: flat runs, steps, and noise.
QImage pictureOf(const PictureCase& shape) {
  QImage picture(shape.width, shape.height, shape.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // A fixed seed makes the noise repeatable. The multiplication wraps modulo 2^32, which is well
  // defined for unsigned numbers.
  std::uint32_t seed = 7;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      int noise = static_cast<int>(seed >> 24);
      // Runs through the whole range from 0, so some pixels are fully transparent yet still carry
      // a colour that must come back.
      int alpha = shape.alpha ? (x * 7 + y) % 256 : 255;
      if (shape.noiseAbove && y < shape.height / 2) {
        picture.setPixel(x, y,
                         qRgba(noise, static_cast<int>(seed >> 8) & 255, static_cast<int>(seed >> 16) & 255,
                               shape.alpha ? static_cast<int>(seed & 255) : 255));
        continue;
      }
      // The left third is flat and the rest mixes noisy red with stepped green and blue. The
      // division is whole, so a picture narrower than 3 pixels has no flat part.
      picture.setPixel(x, y,
                       x < shape.width / 3 ? qRgba(200, 10, 10, alpha) : qRgba(noise, (x * 3) % 256, y % 256, alpha));
    }
  }
  return picture;
}

class PNGRoundTrip : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PNGRoundTrip, EveryWriterGivesBackTheSamePixels) {
  QImage picture = pictureOf(GetParam());
  // Level 0 stores the rows as they are: the largest output a writer's room must hold.
  for (auto settings :
       {PNGEncoder::chosen(), PNGEncoder::qtDefault(), PNGEncoder::Settings{Writer::strips, 6, 0x08, 3},
        PNGEncoder::Settings{Writer::strips, 0, 0x08, 0}, PNGEncoder::Settings{Writer::spng, 2, 0x30, 1}}) {
    auto bytes = PNGEncoder::encode(picture, settings);
    ASSERT_TRUE(bytes.has_value());

    QImage decoded;
    ASSERT_TRUE(
        decoded.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()), "png"));

    // The reader may choose another in-memory format, and QImage's == treats different formats as
    // unequal, so both sides are converted first.
    QImage::Format format = GetParam().alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_EQ(decoded.convertToFormat(format), picture.convertToFormat(format))
        << "writer " << static_cast<int>(settings.writer) << " level " << settings.compressionLevel;
    // Checked on the unconverted image, because the conversion to RGB32 above would hide an alpha
    // channel wrongly added to an opaque picture.
    EXPECT_EQ(decoded.hasAlphaChannel(), GetParam().alpha);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PNGRoundTrip,
                         ::testing::Values(PictureCase{"onePixel", 1, 1, false},
                                           PictureCase{"oddWidth", 333, 70, false},
                                           PictureCase{"manyStrips", 97, 2100, false},
                                           PictureCase{"translucent", 120, 300, true},
                                           PictureCase{"oneRowPerStripBoundary", 64, 129, true},
                                           PictureCase{"noiseAbove", 640, 700, false, true},
                                           PictureCase{"translucentNoiseAbove", 300, 400, true, true},
                                           PictureCase{"narrowNoiseAbove", 2, 3000, false, true}),
                         VorellTest::CaseName());

TEST(PNGEncoding, EveryWriterKeepsThePicturesResolution) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  // 144 dots per inch: a picture taken at scale 2 keeps its size in points.
  picture.setDotsPerMeterX(5669);
  picture.setDotsPerMeterY(5669);
  for (auto settings :
       {PNGEncoder::chosen(), PNGEncoder::qtDefault(), PNGEncoder::Settings{Writer::spng, 2, 0x30, 1}}) {
    auto bytes = PNGEncoder::encode(picture, settings);
    ASSERT_TRUE(bytes.has_value());
    QImage decoded;
    ASSERT_TRUE(
        decoded.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()), "png"));
    EXPECT_EQ(decoded.dotsPerMeterX(), 5669) << "writer " << static_cast<int>(settings.writer);
    EXPECT_EQ(decoded.dotsPerMeterY(), 5669) << "writer " << static_cast<int>(settings.writer);
  }
}

TEST(PNGEncoding, AGivenResolutionIsStoredAndThePictureLeftAsItIs) {
  const QImage picture = pictureOf({"plain", 50, 70, false});
  for (auto settings :
       {PNGEncoder::chosen(), PNGEncoder::qtDefault(), PNGEncoder::Settings{Writer::spng, 2, 0x30, 1}}) {
    // Where hasSpng is false, a setting that asks for that writer is passed over instead of being
    // required to give bytes.
    if (settings.writer == Writer::spng && !PNGEncoder::hasSpng()) continue;
    const int before = picture.dotsPerMeterX();

    // The third argument sets the resolution in the file in place of the picture's own, which must
    // read the same afterwards.
    auto bytes = PNGEncoder::encode(picture, settings, 5669);

    ASSERT_TRUE(bytes.has_value());
    const QImage decoded = QImage::fromData(*bytes, "png");
    EXPECT_EQ(decoded.dotsPerMeterX(), 5669) << "writer " << static_cast<int>(settings.writer);
    EXPECT_EQ(decoded.dotsPerMeterY(), 5669) << "writer " << static_cast<int>(settings.writer);
    EXPECT_EQ(picture.dotsPerMeterX(), before);
  }
}

// The writers are shared by every caller: pictures encoded at once from several threads
// must each come out whole and as themselves.
TEST(PNGEncoding, PicturesEncodedAtOnceFromSeveralThreadsComeOutRight) {
  // The widths differ, 300, 317, 334 and 351, and every second picture has alpha, so a result that
  // ends up with the wrong caller cannot pass.
  std::vector<QImage> pictures;
  for (int index = 0; index < 4; ++index)
    pictures.push_back(pictureOf({"shared", 300 + index * 17, 900, index % 2 == 1}));
  // Sized before any thread starts: each thread writes its own slot, the vector never reallocates,
  // and no lock is needed.
  std::vector<std::optional<QByteArray>> encoded(pictures.size());

  std::vector<std::thread> callers;
  for (std::size_t index = 0; index < pictures.size(); ++index) {
    // The index is captured by value because the loop changes it while the threads run; the
    // vectors are captured by reference and outlive the threads.
    callers.emplace_back([&, index] {
      for (int round = 0; round < 3; ++round) encoded[index] = PNGEncoder::encode(pictures[index]);
    });
  }
  // All threads are joined before any result is read. It also has to come before the assertions,
  // since one that returned early with a joinable thread left would end the program.
  for (auto& caller : callers) caller.join();

  for (std::size_t index = 0; index < pictures.size(); ++index) {
    ASSERT_TRUE(encoded[index].has_value());
    const QImage::Format format = pictures[index].format();
    EXPECT_EQ(QImage::fromData(*encoded[index], "png").convertToFormat(format), pictures[index]) << index;
  }
}

TEST(PNGEncoding, AnEmptyPictureHasNoBytes) {
  EXPECT_FALSE(PNGEncoder::encode(QImage()).has_value());
}

}  // namespace
