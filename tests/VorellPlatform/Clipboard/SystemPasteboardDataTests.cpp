/*
 * Checks the clipboard data made from a picture and its scale: PNG bytes for programs that read
 * files, and an image whose size in points is its pixels divided by the scale. The PNG is either
 * encoded on the spot or handed in ready made, and null is the answer when there is no usable one.
 */
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "VorellCore/Capture/Screenshot.h"
#include "tests/Support/QuarterPicture.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <variant>

using VorellPlatform::SystemPasteboard;
using VorellTest::quarterPicture;

namespace {

TEST(SystemPasteboard, ImageDataIsThePNGAndThePictureSizedInPoints) {
  const QImage picture = quarterPicture(64, 48);

  const auto data = SystemPasteboard::imageData(picture, 2);

  ASSERT_NE(data, nullptr);
  QImage png;
  ASSERT_TRUE(png.loadFromData(data->data(QStringLiteral("image/png")), "png"));
  // The decoder picks its own pixel format, so the picture is converted before comparing.
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), picture);
  // Scale 2 means 144 dots per inch, twice 72, which is about 5669 dots per metre. PNG stores
  // whole numbers, hence the tolerance of 1.
  EXPECT_NEAR(png.dotsPerMeterX(), 144 / 0.0254, 1);
  ASSERT_TRUE(data->hasImage());
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 24));
}

TEST(SystemPasteboard, ImageDataFromBytesMadeEarlierHandsOnThoseBytes) {
  const QImage picture = quarterPicture(64, 48);
  const QByteArray png = std::get<QByteArray>(Vorell::Screenshot::pngData(picture, 2));

  const auto data = SystemPasteboard::imageData(picture, 2, png);

  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(QStringLiteral("image/png")), png);
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 24));
  EXPECT_EQ(image.dotsPerMeterX(), QImage::fromData(png, "png").dotsPerMeterX());
  // Passing an empty array is not the same as leaving the argument out: it gives null instead of
  // encoding the picture anew.
  EXPECT_EQ(SystemPasteboard::imageData(picture, 2, QByteArray()), nullptr);
}

TEST(SystemPasteboard, NoImageDataForAPictureThatCannotBeEncoded) {
  EXPECT_EQ(SystemPasteboard::imageData(QImage(), 1), nullptr);
  EXPECT_EQ(SystemPasteboard::imageData(quarterPicture(4, 4), 0), nullptr);
}

}  // namespace
