#include "VorellApp/Welcome/RowBands.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Vorell;

namespace {

TEST(RowBands, CutsARegionIntoBandsThatShareNoPixel) {
  struct Case {
    const char* name;
    QRegion region;
    int bandHeight;
    std::vector<QRegion> bands;
  };
  const Case cases[] = {
      {"bands from the region's own top",
       QRegion(10, 5, 100, 40),
       16,
       {QRegion(10, 5, 100, 16), QRegion(10, 21, 100, 16), QRegion(10, 37, 100, 8)}},
      {"a region lower than one band", QRegion(0, 0, 50, 7), 16, {QRegion(0, 0, 50, 7)}},
      {"two pieces, the bands cut across both and skip the gap",
       QRegion(0, 0, 20, 10) + QRegion(40, 20, 20, 15),
       10,
       {QRegion(0, 0, 20, 10), QRegion(40, 20, 20, 10), QRegion(40, 30, 20, 5)}},
      {"no height asked for", QRegion(0, 0, 30, 30), 0, {QRegion(0, 0, 30, 30)}},
      {"nothing", QRegion(), 8, {}},
  };
  for (const Case& row : cases) {
    const std::vector<QRegion> bands = RowBands::bands(row.region, row.bandHeight);

    EXPECT_EQ(bands, row.bands) << row.name;
  }
}

TEST(RowBands, BandsInPointsStayApartAndWholeInPixelsAtAnyScale) {
  const QRegion region(0, 0, 760, 250);
  const std::vector<QRegion> bands = RowBands::bands(region, 8);
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    const QTransform toPixels = QTransform::fromScale(ratio, ratio);
    QRegion laid;
    int pixels = 0;
    for (const QRegion& band : bands) {
      const QRegion inPixels = toPixels.map(band);
      laid += inPixels;
      for (const QRect& rect : inPixels) pixels += rect.width() * rect.height();
    }

    EXPECT_EQ(laid, toPixels.map(region)) << ratio;
    // Every pixel in one band only.
    EXPECT_EQ(pixels, toPixels.map(region).boundingRect().width() * toPixels.map(region).boundingRect().height())
        << ratio;
  }
}

TEST(RowBands, PaintsEveryBandOnceAndReturnsWhenAllAreDone) {
  for (int turn = 0; turn < 50; ++turn) {
    const int count = 1 + turn % 7;
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));

    RowBands::paintShared(count, [&](int index) { ++calls[static_cast<std::size_t>(index)]; });

    for (int index = 0; index < count; ++index) ASSERT_EQ(calls[static_cast<std::size_t>(index)], 1) << index;
  }
}

TEST(RowBands, OneProcessorPaintsEveryBandOnTheCallingThreadInTurn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &before)) {
      CPU_SET(processor, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::thread::id here = std::this_thread::get_id();
  std::vector<std::pair<int, std::thread::id>> painted;

  RowBands::paintShared(3, [&](int index) { painted.emplace_back(index, std::this_thread::get_id()); });

  sched_setaffinity(0, sizeof before, &before);
  const std::vector<std::pair<int, std::thread::id>> expected{{0, here}, {1, here}, {2, here}};
  EXPECT_EQ(painted, expected);
}

}  // namespace
