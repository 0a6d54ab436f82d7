#include "VorellCore/Video/StretchFrames.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace Vorell;

namespace {

// What goes out of one stretch: each frame's time with the edited time it goes out at, in the
// order the frames go out.
std::vector<std::pair<std::int64_t, std::int64_t>> sent(StretchFrames frames, const std::vector<std::int64_t>& times,
                                                        bool streamEnds) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  std::optional<std::int64_t> held;
  for (const auto time : times) {
    const auto decision = frames.take(time);
    if (decision.releaseHeld && held) out.emplace_back(*held, -1);
    if (decision.releaseHeld) held.reset();
    if (decision.holdThis) held = time;
    if (decision.sendAt) out.emplace_back(time, *decision.sendAt);
    if (decision.finished) break;
  }
  if (streamEnds && frames.finish() && held) out.emplace_back(*held, -1);
  return out;
}

TEST(StretchFramesTest, CarriesTheFrameOnShowToTheStartAndStopsBeforeTheEnd) {
  // Frames every 10 units; the stretch 25...55 begins at 100 on the edited timeline. A held
  // frame's edited time is the stretch's start, noted as -1 and replaced below.
  struct Row {
    const char* name;
    std::int64_t start;
    std::int64_t end;
    std::vector<std::int64_t> times;
    bool streamEnds;
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
  };
  const Row cases[] = {
      {"between frames", 25, 55, {0, 10, 20, 30, 40, 50, 60, 70}, false, {{20, -1}, {30, 105}, {40, 115}, {50, 125}}},
      {"on a frame", 30, 50, {0, 10, 20, 30, 40, 50, 60}, false, {{30, -1}, {40, 110}}},
      {"before the first frame", 5, 35, {10, 20, 30, 40}, false, {{10, 100}, {20, 115}, {30, 125}}},
      {"within one frame", 22, 28, {0, 10, 20, 30}, false, {{20, -1}}},
      {"past the last frame", 65, 90, {40, 50, 60}, true, {{60, -1}}},
      {"beyond every frame", 10, 20, {30, 40}, false, {{30, 100}}},
      {"times going back", 0, 100, {0, 10, 30, 20, 40}, false, {{0, -1}, {10, 110}, {30, 130}, {40, 140}}},
  };

  for (const Row& row : cases) {
    auto expected = row.expected;
    for (auto& [time, at] : expected) {
      if (at == -1) at = 100;
    }
    auto result = sent(StretchFrames(row.start, row.end, 100), row.times, row.streamEnds);
    for (auto& [time, at] : result) {
      if (at == -1) at = 100;
    }

    EXPECT_EQ(result, expected) << row.name;
  }
}

}  // namespace
