/*
 * Checks the helpers that read a pixel's colour, word colours and errors, wait, and delete.
 * Pictures are built in memory and files go into a folder made inside the one test, so the tests
 * share no state.
 */
#include "VorellCore/Developer/CheckProbes.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cmath>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

TEST(CheckProbesTest, PixelColourAtAPlaceAndBlackOutside) {
  QImage picture(4, 3, QImage::Format_ARGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(3, 0, qRgb(255, 0, 255));
  picture.setPixel(0, 2, qRgba(200, 100, 50, 128));
  // A fractional place falls to the pixel that holds it, so 3.9, 0.5 reads pixel 3, 0. A
  // half-transparent pixel comes back darkened by its alpha: 200 * 128 / 255 gives 100. Black also
  // answers -0.5, which must not be cut towards zero into column 0.
  struct Case {
    double x, y;
    ColourSample colour;
  } cases[] = {
      {3, 0, {255, 0, 255}}, {3.9, 0.5, {255, 0, 255}}, {1, 1, {10, 20, 30}}, {0, 2, {100, 50, 25}},
      {4, 0, {0, 0, 0}},     {-0.5, 1, {0, 0, 0}},      {0, 3, {0, 0, 0}},    {std::nan(""), 0, {0, 0, 0}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.x << "," << each.y);

    EXPECT_EQ(pixelColor(picture, each.x, each.y), each.colour);
  }
  EXPECT_EQ(pixelColor(QImage(), 0, 0), (ColourSample{0, 0, 0}));
}

TEST(CheckProbesTest, LinesNameColoursAndErrors) {
  EXPECT_EQ(colourSuffix({255, 0, 255}), " (colour there 255,0,255)");
  EXPECT_EQ(errorLine(RecordingError::displayNotFound()), "error displayNotFound");
  EXPECT_EQ(errorLine(RecordingError::nothingRecorded()), "error nothingRecorded");
  EXPECT_EQ(errorLine(RecordingError::cannotWrite("disk full")), "error cannotWrite(disk full)");
  EXPECT_EQ(errorLine("No such file or directory"), "error No such file or directory");
}

TEST(CheckProbesTest, PauseKeepsServingTheEventLoop) {
  bool served = false;
  // A zero timer fires only when events are processed, so a pause that merely slept would leave
  // served false.
  QTimer::singleShot(0, [&] { served = true; });

  pauseSeconds(0.05);

  EXPECT_TRUE(served);
}

TEST(CheckProbesTest, RemovesQuietlyFilesFoldersAndNothing) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "file", "x");
  std::filesystem::create_directories(folder / "full" / "deep");
  VorellTest::writeFile(folder / "full" / "deep" / "file", "x");

  removeQuietly(folder / "file");
  removeQuietly(folder / "full");
  // A path that does not exist has no expectation below; the call just has to return without
  // throwing.
  removeQuietly(folder / "never there");

  EXPECT_FALSE(std::filesystem::exists(folder / "file"));
  EXPECT_FALSE(std::filesystem::exists(folder / "full"));
}

}  // namespace
