#include "VorellApp/Welcome/RowBands.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>

using namespace Vorell;

namespace {

TEST(RowBands, SplitsARegionIntoAlternateBandsThatShareNoPixel) {
  struct Case {
    const char* name;
    QRegion region;
    int bandHeight;
    QRegion first;
  };
  const Case cases[] = {
      {"bands from the region's own top", QRegion(10, 5, 100, 40), 16,
       QRegion(10, 5, 100, 16) + QRegion(10, 37, 100, 8)},
      {"a region lower than one band", QRegion(0, 0, 50, 7), 16, QRegion(0, 0, 50, 7)},
      {"two pieces, the bands cut across both", QRegion(0, 0, 20, 20) + QRegion(40, 10, 20, 30), 10,
       QRegion(0, 0, 20, 10) + QRegion(40, 20, 20, 10)},
      {"no bands asked for", QRegion(0, 0, 30, 30), 0, QRegion(0, 0, 30, 30)},
  };
  for (const Case& row : cases) {
    const auto [first, second] = RowBands::split(row.region, row.bandHeight);

    EXPECT_EQ(first, row.first) << row.name;
    EXPECT_EQ(first + second, row.region) << row.name;
    EXPECT_TRUE((first & second).isEmpty()) << row.name;
  }
}

TEST(RowBands, BandsInPointsStayApartAndWholeInPixelsAtAnyScale) {
  const QRegion region(0, 0, 760, 250);
  const auto [first, second] = RowBands::split(region, 8);
  for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    const QTransform toPixels = QTransform::fromScale(ratio, ratio);

    EXPECT_TRUE((toPixels.map(first) & toPixels.map(second)).isEmpty()) << ratio;
    EXPECT_EQ(toPixels.map(first) + toPixels.map(second), toPixels.map(region)) << ratio;
  }
}

TEST(RowBands, RunsTheSecondPartBesideTheFirstAndWaitsForIt) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor";
  const std::thread::id here = std::this_thread::get_id();
  for (int turn = 0; turn < 50; ++turn) {
    std::atomic<int> parts = 0;
    std::thread::id secondRanOn;
    int secondsResult = 0;

    RowBands::inParallel([&](int part) {
      if (part == 1) {
        secondRanOn = std::this_thread::get_id();
        secondsResult = turn + 1;
      }
      ++parts;
    });

    ASSERT_EQ(parts, 2);
    ASSERT_NE(secondRanOn, here);
    // What the helper wrote is there when the call returns.
    ASSERT_EQ(secondsResult, turn + 1);
  }
}

TEST(RowBands, OneProcessorRunsBothPartsOnTheCallingThread) {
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
  std::vector<std::pair<int, std::thread::id>> ran;

  RowBands::inParallel([&](int part) { ran.emplace_back(part, std::this_thread::get_id()); });

  sched_setaffinity(0, sizeof before, &before);
  const std::vector<std::pair<int, std::thread::id>> expected{{0, here}, {1, here}};
  EXPECT_EQ(ran, expected);
}

}  // namespace
