/*
 * Checks a PNG reader that scales while it reads, against Qt's full decoding followed by the same
 * averaging. Opening looks at the file and its header and refuses what the general reader has to
 * handle; reading then decodes the rows, and yields nothing when the data is bad or the caller no
 * longer wants it. Helpers build PNG files byte by byte, so the tests control the row filters, the
 * chunk borders and the header fields. Since both sides of a comparison share the averaging, a
 * difference points at the decoding, and two separate tests check the averaging itself.
 */
#include "VorellCore/Library/ScaledPNGReader.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// Colour bands, a gradient, thin lines and, where the format has one, an alpha ramp: every
// part of the reading shows in it.
QImage picture(QImage::Format format, QSize size = QSize(403, 251)) {
  // Drawn with alpha first and converted at the end, so all the formats start from the same
  // drawing.
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(30, 110, 220));
  gradient.setColorAt(1, QColor(230, 120, 40, 90));
  painter.fillRect(QRect(QPoint(0, 0), size), gradient);
  painter.fillRect(0, 0, size.width() / 3, size.height() / 2, QColor(250, 240, 30));
  painter.setPen(QColor(20, 20, 30));
  for (int y = 7; y < size.height(); y += 13) painter.drawLine(0, y, size.width(), y);
  painter.fillRect(size.width() / 2, size.height() / 2, 60, 40, QColor(0, 200, 0, 0));
  painter.end();
  // Threshold dithering maps pixels to nearby palette entries without spreading the error over
  // their neighbours, which keeps flat areas flat.
  return format == QImage::Format_Indexed8 ? image.convertToFormat(format, Qt::ThresholdDither)
                                           : image.convertToFormat(format);
}

// Encodes in memory and returns a std::string, because the helpers below cut and join the bytes.
std::string pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return bytes.toStdString();
}

// PNG stores its numbers with the highest byte first. The casts keep the low eight bits of each
// shifted value: 997 becomes 0, 0, 3, 229.
std::string bigEndianBytes(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

std::string chunk(const std::string& type, const std::string& body) {
  // Type and body are joined first because the checksum covers both; the length in front counts
  // the body alone and is outside the checksum.
  std::string typed = type + body;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  return bigEndianBytes(static_cast<std::uint32_t>(body.size())) + typed + bigEndianBytes(crc);
}

// The PNG with its header's interlace byte set, or with an orientation record after its header.
std::string interlacedHeader(std::string png) {
  // The header's body: width, height, depth, colour type, compression, filter, interlace.
  std::string changed = png.substr(16, 13);
  // Interlace is the last of the 13 header bytes, hence index 12. The header is rebuilt through
  // chunk, so its checksum is right and only the interlacing can be the ground for refusal.
  changed[12] = 1;
  // The header chunk takes 25 bytes: length 4, type 4, body 13 and checksum 4. After the 8-byte
  // signature the rest of the file starts at 33.
  return png.substr(0, 8) + chunk("IHDR", changed) + png.substr(8 + 25);
}

// The block is built with an explicit length because it contains zero bytes, at which a plain C
// string would end.
std::string withOrientation(const std::string& png) {
  // A little-endian EXIF block whose one entry turns the picture a quarter.
  const std::string exif("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  // Inserted straight after the header, since this chunk has to come before the image data.
  return png.substr(0, 8 + 25) + chunk("eXIf", exif) + png.substr(8 + 25);
}

int largestDifference(const QImage& a, const QImage& b) {
  // In premultiplied form a fully transparent pixel has no colour left, so hidden colour under
  // zero alpha can't count as a difference.
  const QImage one = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage two = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // One more than two 8-bit channels can differ, so pictures of unequal size fail whatever
  // tolerance the caller allows.
  if (one.size() != two.size()) return 256;
  int largest = 0;
  for (int y = 0; y < one.height(); ++y) {
    for (int x = 0; x < one.width(); ++x) {
      const QRgb p = one.pixel(x, y);
      const QRgb q = two.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return largest;
}

struct FormatCase {
  const char* name;
  QImage::Format format;
  // Sixteen-bit samples are brought to eight bits with a rounding of their own.
  int tolerance;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Whatever the file's kind of pixels, the reading holds what the general reader decodes.
TEST_P(Formats, ReadsWhatTheGeneralReaderDecodes) {
  const auto& row = GetParam();
  VorellTest::TemporaryFolder folder;
  const auto url = folder / "shot.png";
  VorellTest::writeFile(url, pngBytes(picture(row.format)));
  const QImage whole(QString::fromStdString(url.string()), "PNG");
  ASSERT_FALSE(whole.isNull());

  // Once reduced and once at full size, where an area is a single pixel. The sides 403 and 251 are
  // not whole multiples of 100 and 62, so the area borders don't fall evenly on the pixels.
  for (const QSize size : {QSize(100, 62), whole.size()}) {
    // Opened anew for each size, so that neither reading depends on where the other one left off.
    auto reader = ScaledPNGReader::open(url);
    ASSERT_TRUE(reader) << "refused";
    EXPECT_EQ(reader->pixelSize(), whole.size());
    const auto read = reader->read(size);

    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), size);
    // The whole picture goes through the reader's own averaging, so what remains is how the rows
    // were decoded.
    EXPECT_LE(largestDifference(*read, ScaledPNGReader::averaged(whole, size)), row.tolerance)
        << size.width() << " × " << size.height();
  }
}

// The 8-bit kinds have to match exactly; only the sixteen-bit one may be a single level off.
INSTANTIATE_TEST_SUITE_P(Cases, Formats,
                         ::testing::Values(FormatCase{"Colour", QImage::Format_RGB32, 0},
                                           FormatCase{"ColourAndAlpha", QImage::Format_ARGB32, 0},
                                           FormatCase{"Grey", QImage::Format_Grayscale8, 0},
                                           FormatCase{"Palette", QImage::Format_Indexed8, 0},
                                           FormatCase{"SixteenBits", QImage::Format_RGBA64, 1}),
                         VorellTest::CaseName{});

// A PNG of the picture's pixels (RGB, or RGBA with `alpha`) with each row's filter chosen by
// `filterOf`, its data split into chunks of `chunkSize` bytes: every way an encoder may store them.
std::string filteredPNG(const QImage& image, bool alpha, const std::function<int(int)>& filterOf,
                        std::size_t chunkSize) {
  const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int bpp = alpha ? 4 : 3;
  // Only the pixel bytes: Qt pads its rows to a multiple of four, so 403 RGB pixels take 1209
  // bytes here but 1212 in memory. The padding must not get into the file.
  const auto length = static_cast<std::size_t>(pixels.width() * bpp);
  std::string rows;
  // The PNG format treats the row above the first one as all zeros, and this row plays that part.
  std::vector<unsigned char> none(length, 0);
  for (int y = 0; y < pixels.height(); ++y) {
    const unsigned char* raw = pixels.constScanLine(y);
    const unsigned char* above = y > 0 ? pixels.constScanLine(y - 1) : none.data();
    const int filter = filterOf(y);
    // A stored row begins with its filter number, followed by the filtered bytes.
    rows += static_cast<char>(filter);
    for (std::size_t i = 0; i < length; ++i) {
      // Left means the same channel one pixel earlier, so bpp bytes back; the first pixel has no
      // left neighbour and uses 0. The predictions use the unfiltered bytes, as these are what a
      // decoder has rebuilt by then.
      const int left = i >= static_cast<std::size_t>(bpp) ? raw[i - bpp] : 0;
      const int corner = i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
      const int up = above[i];
      const int p = left + up - corner;
      const int fromLeft = std::abs(p - left), fromUp = std::abs(p - up), fromCorner = std::abs(p - corner);
      // Takes the neighbour closest to left + up - corner and settles ties in the order left, up,
      // corner, which the decoder has to share. With left 10, up 20 and corner 15 the estimate is
      // 15, so the corner wins.
      const int paeth = fromLeft <= fromUp && fromLeft <= fromCorner ? left : fromUp <= fromCorner ? up : corner;
      // A number outside 1 to 4 predicts 0 and leaves the bytes as they are. That is right for
      // filter 0, and it lets a test write an unknown number into an otherwise well-formed file.
      const int predicted = filter == 1   ? left
                            : filter == 2 ? up
                            : filter == 3 ? (left + up) / 2
                            : filter == 4 ? paeth
                                          : 0;
      // The difference wraps at 256: 5 minus a prediction of 10 is stored as 251, and adding 10
      // again gives 261, which wraps back to 5.
      rows += static_cast<char>(static_cast<unsigned char>(raw[i] - predicted));
    }
  }
  // Room for the worst case, in which the data grows; the string is cut to the true length once
  // zlib has reported it.
  std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
  auto packedSize = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                      static_cast<uLong>(rows.size()), 6),
            Z_OK);
  packed.resize(packedSize);
  std::string header = bigEndianBytes(static_cast<std::uint32_t>(pixels.width())) +
                       bigEndianBytes(static_cast<std::uint32_t>(pixels.height()));
  // Eight bits per channel and colour type 6 for RGBA or 2 for RGB, then zeros for the standard
  // compression, the standard filter set and no interlacing.
  header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += chunk("IHDR", header);
  // The pieces form one zlib stream, so a border may fall in the middle of a row. The last piece
  // is shorter, as substr stops at the end. The chunk size has to be above zero, or the loop would
  // not end.
  for (std::size_t at = 0; at < packed.size(); at += chunkSize) png += chunk("IDAT", packed.substr(at, chunkSize));
  return png + chunk("IEND", "");
}

struct FilterCase {
  const char* name;
  // Gives the filter number for a row, counted from 0 at the top.
  std::function<int(int)> filterOf;
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

// Rows stored with any filter, alone or beside others, read back as the general reader decodes
// them; an odd number of rows leaves the last one of a run of Paeth rows alone.
TEST_P(Filters, ReadBackExactly) {
  VorellTest::TemporaryFolder folder;
  for (const bool alpha : {false, true}) {
    // An odd and an even number of rows, and a picture one pixel wide, where no byte has a left
    // neighbour.
    for (const QSize size : {QSize(403, 251), QSize(64, 30), QSize(1, 3)}) {
      const auto url = folder / "shot.png";
      VorellTest::writeFile(url, filteredPNG(picture(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, size), alpha,
                                             GetParam().filterOf, 997));
      const QImage whole(QString::fromStdString(url.string()), "PNG");
      ASSERT_FALSE(whole.isNull());

      // A quarter of 1 or of 3 would be 0 in whole numbers, so the sides are held at 1 or more.
      for (const QSize target : {size, QSize(std::max(1, size.width() / 4), std::max(1, size.height() / 4))}) {
        auto reader = ScaledPNGReader::open(url);
        ASSERT_TRUE(reader);
        const auto read = reader->read(target);
        ASSERT_TRUE(read) << (alpha ? "RGBA " : "RGB ") << size.width() << " × " << size.height();
        EXPECT_EQ(largestDifference(*read, ScaledPNGReader::averaged(whole, target)), 0)
            << (alpha ? "RGBA " : "RGB ") << size.width() << " × " << size.height() << " to " << target.width();
      }
    }
  }
}

// Mixed gives 0, 2, 4, 2, 4, 1, 4, 1, 3 for the first nine rows, so all five filters occur and
// follow one another in changing order. PaethBesideOthers repeats two Paeth rows and one Sub row,
// which limits a run of Paeth rows to two.
INSTANTIATE_TEST_SUITE_P(Cases, Filters,
                         ::testing::Values(FilterCase{"None", [](int) { return 0; }},
                                           FilterCase{"Sub", [](int) { return 1; }},
                                           FilterCase{"Up", [](int) { return 2; }},
                                           FilterCase{"Average", [](int) { return 3; }},
                                           FilterCase{"Paeth", [](int) { return 4; }},
                                           FilterCase{"Mixed", [](int y) { return (y * 7 / 3) % 5; }},
                                           FilterCase{"PaethBesideOthers", [](int y) { return y % 3 == 2 ? 1 : 4; }}),
                         VorellTest::CaseName{});

TEST(ScaledPNGReader, AnUnknownRowFilterGivesNothing) {
  VorellTest::TemporaryFolder folder;
  const auto url = folder / "shot.png";
  // Row 11 carries filter number 5, which the format doesn't define, after valid rows. The chunk
  // size of a mebibyte keeps the small picture's data in one chunk.
  VorellTest::writeFile(
      url, filteredPNG(
               picture(QImage::Format_RGB32, QSize(40, 20)), false, [](int y) { return y == 11 ? 5 : 4; }, 1 << 20));
  auto reader = ScaledPNGReader::open(url);
  // Opening has to succeed, since the header is sound and the bad number only comes to light while
  // the rows are read.
  ASSERT_TRUE(reader);

  EXPECT_FALSE(reader->read(QSize(10, 5)));
}

TEST(ScaledPNGReader, AveragesEachAreaWithoutBleedingTransparentColour) {
  // Two by two blocks: opaque red beside opaque blue; one opaque white pixel among three
  // transparent green ones.
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::red);
  image.setPixel(1, 0, qRgba(0, 0, 255, 255));
  image.setPixel(1, 1, qRgba(0, 0, 255, 255));
  for (const QPoint point : {QPoint(2, 0), QPoint(3, 0), QPoint(2, 1)}) image.setPixel(point, qRgba(0, 255, 0, 0));
  image.setPixel(3, 1, qRgba(255, 255, 255, 255));

  const QImage averaged = ScaledPNGReader::averaged(image, QSize(2, 1));

  ASSERT_EQ(averaged.size(), QSize(2, 1));
  // Two red and two blue pixels average to 255 × 2 / 4 = 127.5 in both channels, rounded up to
  // 128.
  EXPECT_EQ(averaged.pixel(0, 0), qRgba(128, 0, 128, 255));
  // One opaque white pixel in four gives 255 / 4 = 63.75, so 64, for alpha and for the
  // premultiplied colours alike. Had the hidden green been counted, green would stand above red.
  const QRgb corner = averaged.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(1, 0);
  EXPECT_EQ(qAlpha(corner), 64);
  EXPECT_EQ(qGreen(corner), qRed(corner)) << "the transparent green bled in";
  EXPECT_EQ(qRed(corner), 64);
}

// What the user sees stays as it was: the averaging looks like Qt's smooth scaling of the same
// picture, apart from where each pixel's area begins.
TEST(ScaledPNGReader, LooksLikeSmoothScaling) {
  const QImage whole = picture(QImage::Format_RGB32, QSize(1920, 1080));

  // About 7.4 source pixels per target pixel in both directions, so the areas don't end on whole
  // pixels.
  const QImage averaged = ScaledPNGReader::averaged(whole, QSize(260, 146));

  const QImage smooth = whole.scaled(QSize(260, 146), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double total = 0;
  for (int y = 0; y < smooth.height(); ++y) {
    for (int x = 0; x < smooth.width(); ++x) {
      const QRgb p = averaged.pixel(x, y);
      const QRgb q = smooth.pixel(x, y);
      total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  // The sum covers three channels of 260 × 146 pixels, so this limits the mean difference per
  // channel to under three levels; single pixels may differ by more.
  EXPECT_LT(total / (3.0 * smooth.width() * smooth.height()), 3.0);
}

struct RefusalCase {
  const char* name;
  // Receives the bytes of a sound PNG and returns those to write to the file.
  std::function<std::string(const std::string&)> change;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Files the general reader must read are refused before any decoding.
TEST_P(Refusals, LeaveTheFileToTheGeneralReader) {
  VorellTest::TemporaryFolder folder;
  const auto url = folder / "shot.png";
  VorellTest::writeFile(url, GetParam().change(pngBytes(picture(QImage::Format_RGB32))));

  // The refusal has to come from open itself, so the caller can turn to the general reader before
  // any row has been read.
  EXPECT_FALSE(ScaledPNGReader::open(url));
}

// The JPEG is still written under a .png name, so the content has to decide and not the ending.
// Cutting at 20 bytes leaves the signature, length, type and width but no height.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"Interlaced", interlacedHeader}, RefusalCase{"Oriented", withOrientation},
                      RefusalCase{"NotAPNG",
                                  [](const std::string&) {
                                    QByteArray bytes;
                                    QBuffer buffer(&bytes);
                                    buffer.open(QIODevice::WriteOnly);
                                    picture(QImage::Format_RGB32).save(&buffer, "JPEG");
                                    return bytes.toStdString();
                                  }},
                      RefusalCase{"HeaderCutShort", [](const std::string& png) { return png.substr(0, 20); }},
                      RefusalCase{"NoSuchBitDepth",
                                  [](const std::string& png) {
                                    std::string header = png.substr(16, 13);
                                    // Byte 8 of the header is the bit depth, and PNG knows only 1,
                                    // 2, 4, 8 and 16. The checksum is made anew, so the depth
                                    // itself has to be noticed.
                                    header[8] = 3;
                                    return png.substr(0, 8) + chunk("IHDR", header) + png.substr(8 + 25);
                                  }}),
    VorellTest::CaseName{});

TEST(ScaledPNGReader, RefusesWhatIsNoRegularFile) {
  VorellTest::TemporaryFolder folder;
  const auto fifo = folder / "pipe.png";
  // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_FALSE(ScaledPNGReader::open(fifo));
  // A folder can be opened for reading on Linux, so success of the open call alone doesn't prove
  // that there is a regular file.
  EXPECT_FALSE(ScaledPNGReader::open(folder.path()));
  EXPECT_FALSE(ScaledPNGReader::open(folder / "missing.png"));
}

TEST(ScaledPNGReader, DataCutShortOrDamagedGivesNothing) {
  VorellTest::TemporaryFolder folder;
  const std::string png = pngBytes(picture(QImage::Format_RGB32));
  // Finds the type field of the first data chunk; its data begins four bytes further on.
  const std::size_t data = png.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  std::string damaged = png;
  // XOR with a nonzero value changes all twenty bytes. The chunk's checksum stays as it was, so it
  // no longer matches the data.
  for (std::size_t at = data + 40; at < data + 60; ++at) damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);

  // The cut version keeps 200 bytes from the type field on, which are 196 bytes of data. In both
  // versions the header is untouched, so opening works and the failure belongs to read.
  for (const auto& [name, bytes] : {std::pair{"cut", png.substr(0, data + 200)}, std::pair{"damaged", damaged}}) {
    const auto url = folder / (std::string(name) + ".png");
    VorellTest::writeFile(url, bytes);
    auto reader = ScaledPNGReader::open(url);
    ASSERT_TRUE(reader) << name;

    EXPECT_FALSE(reader->read(QSize(100, 62))) << name;
  }
}

TEST(ScaledPNGReader, StopsOnceThePictureIsNoLongerWanted) {
  VorellTest::TemporaryFolder folder;
  const auto url = folder / "shot.png";
  VorellTest::writeFile(url, pngBytes(picture(QImage::Format_RGB32, QSize(640, 640))));
  auto reader = ScaledPNGReader::open(url);
  ASSERT_TRUE(reader);
  int asked = 0;

  // Answers yes twice and no the third time. The count of exactly 3 shows that the reader asks
  // again while it works and doesn't ask once more after a no, and the empty result shows that a
  // half-read picture isn't handed out.
  const auto read = reader->read(QSize(64, 64), [&] { return ++asked < 3; });

  EXPECT_FALSE(read);
  EXPECT_EQ(asked, 3) << "went on reading after it was told to stop";
}

TEST(ScaledPNGReader, ReadsTheResolution) {
  VorellTest::TemporaryFolder folder;
  QImage image = picture(QImage::Format_RGB32);
  // 5669 dots per metre times 0.0254 is 143.993 dots per inch, which is within the 0.01 allowed
  // below.
  image.setDotsPerMeterX(5669);
  image.setDotsPerMeterY(5669);
  const auto url = folder / "shot.png";
  VorellTest::writeFile(url, pngBytes(image));

  const auto reader = ScaledPNGReader::open(url);

  ASSERT_TRUE(reader);
  // Checked before the value is used, since a PNG needn't state a resolution and the optional may
  // be empty.
  ASSERT_TRUE(reader->dotsPerInch());
  EXPECT_NEAR(*reader->dotsPerInch(), 144, 0.01);
}

}  // namespace
