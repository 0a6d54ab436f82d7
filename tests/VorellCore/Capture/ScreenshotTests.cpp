/*
 * Checks how Screenshot cuts a target out of pictures already taken of the displays, how it turns
 * a picture into PNG bytes, and what texts capture errors give. The cutting tests rely on
 * patterned, which writes a pixel's position and display into its colour, so reading one pixel of
 * a result shows where it was cut. Results are variants holding either the value or a
 * CaptureError, and the tests look at which one is held before using it or let std::get throw.
 */
#include "VorellCore/Capture/Screenshot.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <map>
#include <variant>
#include <vector>

using namespace Vorell;

namespace {

// Each pixel's colour tells where it came from: red is x, green is y, blue the display.
QImage patterned(int width, int height, int displayMark) {
  // The coordinates wrap at 256, so a position is unambiguous only in pictures up to that size;
  // those used here are at most 120 pixels wide.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, displayMark));
  }
  return image;
}

// The second display is 60 by 40 points at scale 2, which must agree with its 120 by 80 pixel
// picture in frozen().
const std::vector<Display> displays{{1, QRectF(0, 0, 100, 50), 1.0}, {2, QRectF(100, 0, 60, 40), 2.0}};

// Keyed by display id, and the third argument of patterned repeats that id as the blue value.
std::map<std::uint32_t, Screenshot> frozen() {
  return {{1, Screenshot{patterned(100, 50, 1), 1.0}}, {2, Screenshot{patterned(120, 80, 2), 2.0}}};
}

// Targets are scaled to pixels, rounded and clipped to the picture: at scale 2, x = 10.25 gives
// 20.5 and so 21. A 30 by 30 region at (90, 40) of a 100 by 50 picture keeps 10 by 10. A window
// goes to the display holding its larger part: the frame from x = 90 to 130 has 10 points on the
// first and 30 on the second, and is cut to those 30, or 60 pixels.
struct FrozenCase {
  const char* name;
  CaptureTarget target;
  std::map<std::uint32_t, Screenshot> pictures;
  // None means the call must fail with displayNotFound. That covers an unknown display, one
  // without a picture, and a target wholly outside the picture or the displays; mark and scale are
  // then not compared.
  std::optional<QRect> expectedPixels;  // where the cut lies in its display's picture
  int displayMark;
  double scale;
  friend void PrintTo(const FrozenCase& row, std::ostream* out) { *out << row.name; }
};

class FromFrozenScreensTest : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FromFrozenScreensTest, CutsTheTargetOutOfItsDisplaysPicture) {
  const auto& row = GetParam();

  const auto result = Screenshot::fromFrozenScreens(row.target, row.pictures, displays);

  if (!row.expectedPixels) {
    // Fatal, because std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<CaptureError>(result));
    EXPECT_EQ(std::get<CaptureError>(result), CaptureError::displayNotFound);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const auto& shot = std::get<Screenshot>(result);
  EXPECT_EQ(shot.scale, row.scale);
  ASSERT_EQ(shot.image.size(), row.expectedPixels->size());
  // The top-left pixel together with the size pins down the whole cut, as long as the picture is
  // copied without resampling.
  const QRgb first = shot.image.pixel(0, 0);
  EXPECT_EQ(qRed(first), row.expectedPixels->x());
  EXPECT_EQ(qGreen(first), row.expectedPixels->y());
  EXPECT_EQ(qBlue(first), row.displayMark);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FromFrozenScreensTest,
    ::testing::Values(FrozenCase{"regionOnFirst", CaptureTarget::region(1, QRectF(10, 5, 20, 10)), frozen(),
                                 QRect(10, 5, 20, 10), 1, 1},
                      FrozenCase{"regionAtScaleTwo", CaptureTarget::region(2, QRectF(10.25, 5, 20, 10)), frozen(),
                                 QRect(21, 10, 40, 20), 2, 2},
                      FrozenCase{"wholeSecondDisplay", CaptureTarget::display(2), frozen(), QRect(0, 0, 120, 80), 2, 2},
                      FrozenCase{"windowCutToLargerPart", CaptureTarget::window(9, QRectF(90, 10, 40, 20)), frozen(),
                                 QRect(0, 20, 60, 40), 2, 2},
                      FrozenCase{"regionPastThePictureIsCut", CaptureTarget::region(1, QRectF(90, 40, 30, 30)),
                                 frozen(), QRect(90, 40, 10, 10), 1, 1},
                      FrozenCase{"regionWhollyOutsideThePicture", CaptureTarget::region(1, QRectF(200, 0, 5, 5)),
                                 frozen(), std::nullopt, 0, 0},
                      FrozenCase{"displayWhosePictureFailed", CaptureTarget::display(2),
                                 std::map<std::uint32_t, Screenshot>{{1, Screenshot{patterned(100, 50, 1), 1.0}}},
                                 std::nullopt, 0, 0},
                      FrozenCase{"unpluggedDisplay", CaptureTarget::region(5, QRectF(0, 0, 5, 5)), frozen(),
                                 std::nullopt, 0, 0},
                      FrozenCase{"windowOffEveryDisplay", CaptureTarget::window(9, QRectF(500, 500, 40, 20)), frozen(),
                                 std::nullopt, 0, 0}),
    VorellTest::CaseName());

// The size in points is the pixel size divided by the scale, 30 by 21 at 1.5 giving 20 by 14. The
// PNG has to carry this through its resolution, as the pixel count itself stays unchanged.
struct PngCase {
  const char* name;
  double scale;
  QSize pixels;
  QSize points;
  friend void PrintTo(const PngCase& row, std::ostream* out) { *out << row.name; }
};

class PngDataTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDataTest, KeepsPixelsAndTellsTheSizeInPoints) {
  const auto& row = GetParam();
  const QImage picture = patterned(row.pixels.width(), row.pixels.height(), 7);

  const auto result = Screenshot::pngData(picture, row.scale);

  ASSERT_TRUE(std::holds_alternative<QByteArray>(result));
  // A named, non-const copy, because QBuffer works on a pointer to the byte array, which must
  // outlive the reader.
  QByteArray bytes = std::get<QByteArray>(result);
  EXPECT_TRUE(bytes.startsWith("\x89PNG"));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  const QImage decoded = reader.read();
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture);
  // Dots per metre times 0.0254 gives dots per inch, and 72 points make an inch, so the divisor is
  // the scale. At scale 2, 144 dots per inch are 5669.3 per metre; stored as 5669 this gives
  // 15.0008 points instead of 15, hence the tolerance.
  const double pointsWide = decoded.width() / (decoded.dotsPerMeterX() * 0.0254 / 72.0);
  const double pointsHigh = decoded.height() / (decoded.dotsPerMeterY() * 0.0254 / 72.0);
  EXPECT_NEAR(pointsWide, row.points.width(), 0.01);
  EXPECT_NEAR(pointsHigh, row.points.height(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, PngDataTest,
                         ::testing::Values(PngCase{"scaleOne", 1, QSize(30, 20), QSize(30, 20)},
                                           PngCase{"scaleTwo", 2, QSize(30, 20), QSize(15, 10)},
                                           PngCase{"scaleOneAndAHalf", 1.5, QSize(30, 21), QSize(20, 14)}),
                         VorellTest::CaseName());

TEST(PngDataTest, RefusesWhatCannotBeEncoded) {
  // If bytes came back instead of an error, std::get would throw and fail the test. A picture
  // without pixels and a scale of zero are refused with the same error.
  EXPECT_EQ(std::get<CaptureError>(Screenshot::pngData(QImage(), 1)), CaptureError::encodingFailed);
  EXPECT_EQ(std::get<CaptureError>(Screenshot::pngData(patterned(2, 2, 0), 0)), CaptureError::encodingFailed);
}

// Traditional Chinese and English are compared word for word, so changing either text in the code
// means changing its row here too.
struct ErrorTextCase {
  const char* name;
  CaptureError error;
  const char* traditionalChinese;
  const char* english;
  friend void PrintTo(const ErrorTextCase& row, std::ostream* out) { *out << row.name; }
};

class CaptureErrorTextTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(CaptureErrorTextTest, SaysTheFixedTextInTheInterfaceLanguage) {
  const auto& row = GetParam();

  EXPECT_EQ(message(row.error, InterfaceLanguage::traditionalChinese), row.traditionalChinese);
  EXPECT_EQ(message(row.error, InterfaceLanguage::english), row.english);
  // Wrapping the error in a CaptureFailure must not change its text.
  EXPECT_EQ(CaptureFailure::of(row.error).description(InterfaceLanguage::english), row.english);
  // Every other language comes through the phrase chooser, never as the bare English text.
  EXPECT_NE(message(row.error, InterfaceLanguage::simplifiedChinese), row.english);
  EXPECT_NE(message(row.error, InterfaceLanguage::simplifiedChinese), row.traditionalChinese);
  EXPECT_NE(message(row.error, InterfaceLanguage::german), row.english);
  {
    // Without a language argument, message follows the override. The inner block ends the
    // override's life right after this one check.
    InterfaceLanguageOverride language(InterfaceLanguage::traditionalChinese);
    EXPECT_EQ(message(row.error), row.traditionalChinese);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureErrorTextTest,
    ::testing::Values(ErrorTextCase{"displayNotFound", CaptureError::displayNotFound, "找不到要擷取的螢幕",
                                    "The screen to capture was not found"},
                      ErrorTextCase{"windowNotFound", CaptureError::windowNotFound,
                                    "找不到要擷取的視窗，它可能已經關閉",
                                    "The window to capture was not found; it may have been closed"},
                      ErrorTextCase{"encodingFailed", CaptureError::encodingFailed, "無法把圖片轉成 PNG",
                                    "The picture could not be made into a PNG"}),
    VorellTest::CaseName());

TEST(CaptureFailureTest, SystemFailuresKeepTheSystemsDescription) {
  // The description is asked for in a language other than its own, to show that a system text
  // passes through untranslated.
  EXPECT_EQ(CaptureFailure::system("connection lost").description(InterfaceLanguage::traditionalChinese),
            "connection lost");
}

}  // namespace
