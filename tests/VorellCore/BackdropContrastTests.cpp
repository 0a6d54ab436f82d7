/*
 * Checks the contrast measure and the choice of light or dark text over a backdrop. Known colour
 * pairs fix the ratio first; then each case paints a small strip, asks for the text colour and
 * confirms that the chosen colour is readable against the strip's mean.
 */
#include "VorellCore/Interface/BackdropContrast.h"

#include "tests/Support/CaseName.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

TEST(BackdropContrast, MeasuresAsTheGuidelinesDo) {
  // The largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21, from the relative luminances of
  // white and black.
  EXPECT_NEAR(BackdropContrast::ratio(Qt::black, Qt::white), 21, 1e-9);
  EXPECT_NEAR(BackdropContrast::ratio(Qt::white, Qt::white), 1, 1e-9);
  // The guidelines' own example: #777 on white just misses 4.5:1.
  EXPECT_NEAR(BackdropContrast::ratio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  // An image without pixels gives no choice at all, rather than a default.
  EXPECT_EQ(BackdropContrast::wantsLightText(QImage()), std::nullopt);
}

struct BackdropCase {
  const char* name;
  std::function<void(QPainter&)> paint;
  std::optional<bool> light;
};

class Backdrops : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(Backdrops, ChoosesTheTextThatReads) {
  QImage behind(200, 12, QImage::Format_RGB32);
  QPainter painter(&behind);
  GetParam().paint(painter);
  // Painting has to end before the image is read.
  painter.end();

  const auto light = BackdropContrast::wantsLightText(behind);

  EXPECT_EQ(light, GetParam().light);
  if (light) {
    // The caption's own colours: white or black text over the backdrop's mean.
    const QColor text = *light ? Qt::white : Qt::black;
    // Smooth scaling down to a single pixel averages the whole strip.
    const QColor mean = behind.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    EXPECT_GE(BackdropContrast::ratio(text, mean), BackdropContrast::readable);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Backdrops,
    ::testing::Values(BackdropCase{"blackRoot", [](QPainter& p) { p.fillRect(0, 0, 200, 12, Qt::black); }, true},
                      BackdropCase{"whiteRoot", [](QPainter& p) { p.fillRect(0, 0, 200, 12, Qt::white); }, false},
                      BackdropCase{"darkBlueWallpaper",
                                   [](QPainter& p) { p.fillRect(0, 0, 200, 12, QColor(20, 40, 90)); }, true},
                      BackdropCase{"paleYellowWallpaper",
                                   [](QPainter& p) { p.fillRect(0, 0, 200, 12, QColor(250, 240, 190)); }, false},
                      BackdropCase{"darkWithAThinWhiteLine",
                                   [](QPainter& p) {
                                     p.fillRect(0, 0, 200, 12, Qt::black);
                                     // One white row of twelve lifts the mean only to about 255 /
                                     // 12 = 21, so white text still reads.
                                     p.fillRect(0, 5, 200, 1, Qt::white);
                                   },
                                   true}),
    VorellTest::CaseName{});

}  // namespace
