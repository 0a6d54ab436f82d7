#include "VorellCore/Video/StretchFrames.h"

#include "VorellCore/Video/KeptSpans.h"
#include "VorellCore/Video/VideoEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// A recording's frames have times of their own on a 1/90 000 s base; the edit's spans round the
// cuts to 1/600 s. Whatever the rounding, what goes out is the frames that start before the cut
// (and before the span's end), the one on show where the next span begins (at the cut's end or
// later) and those after it: never a frame from inside the cut.
TEST(StretchFramesTest, AJoinKeepsExactlyTheFramesOutsideTheCut) {
  struct Row {
    const char* name;
    double cutStart;
    double cutEnd;
    // Frame times in seconds, in the order they are shown.
    std::vector<double> frames;
  };
  const double start = 21.066442;
  const Row cases[] = {
      {"a frame just after the cut's start", start, 22.5, {21.0, 21.04, start + 0.0001, 21.1, 22.45, 22.51, 22.55}},
      {"a frame at the cut's start", start, 22.5, {21.0, 21.04, start, 21.1, 22.45, 22.51, 22.55}},
      {"a frame just before the cut's start", start, 22.5, {21.0, 21.04, start - 0.0001, 21.1, 22.45, 22.51}},
      {"a start rounded down, a frame after it", 21.06672, 22.5, {21.0, 21.06662, 21.06682, 21.1, 22.51}},
      {"a frame just before the cut's end", 21.0, 22.50004, {20.9, 20.95, 22.45, 22.50002, 22.52, 22.55}},
      {"a frame just after the cut's end", 21.0, 22.49996, {20.9, 20.95, 22.45, 22.49998, 22.50002, 22.55}},
      {"a frame at the cut's end", 21.0, 22.5, {20.9, 20.95, 22.45, 22.5, 22.55}},
  };
  constexpr std::int64_t unitsPerSecond = 90'000;
  constexpr std::int64_t unitsPerTick = unitsPerSecond / KeptSpans::ticksPerSecond;

  for (const Row& row : cases) {
    std::vector<std::int64_t> times;
    for (double seconds : row.frames) times.push_back(std::llround(seconds * unitsPerSecond));
    const KeptSpans spans(VideoEdit{{{row.cutStart, row.cutEnd}}, false}, 30);
    ASSERT_EQ(spans.spans().size(), 2u) << row.name;
    const double keptUntil =
        std::min(row.cutStart * unitsPerSecond, static_cast<double>(spans.spans()[0].end * unitsPerTick));
    const double keptFrom =
        std::max(row.cutEnd * unitsPerSecond, static_cast<double>(spans.spans()[1].start * unitsPerTick));
    std::vector<std::int64_t> expected;
    std::optional<std::int64_t> onShowAtTheJoin;
    for (auto time : times) {
      if (time < keptUntil) expected.push_back(time);
      if (time <= keptFrom) onShowAtTheJoin = time;
    }
    if (onShowAtTheJoin) expected.push_back(*onShowAtTheJoin);
    for (auto time : times) {
      if (time > keptFrom) expected.push_back(time);
    }

    std::vector<std::int64_t> kept;
    std::int64_t lastAt = -1;
    for (std::size_t index = 0; index < 2; ++index) {
      const auto& span = spans.spans()[index];
      const auto bounds = spans.frameBounds(index, unitsPerSecond);
      const std::int64_t editedStart = spans.editedStart(index) * unitsPerTick;
      for (auto [time, at] :
           sent(StretchFrames(span.start * unitsPerTick, bounds.pastEnd, editedStart, bounds.shownAtStart), times,
                true)) {
        if (at == -1) at = editedStart;
        kept.push_back(time);
        EXPECT_GT(at, lastAt) << row.name << ": frame " << time;
        EXPECT_LT(at, editedStart + span.length() * unitsPerTick) << row.name << ": frame " << time;
        lastAt = at;
      }
    }

    EXPECT_EQ(kept, expected) << row.name;
  }
}

}  // namespace
