/*
 * Checks how a video's cuts turn into the spans that still play. Seconds are rounded to ticks of
 * 1/600 s, and from then on spans, lengths and edited starts are whole ticks that add up exactly.
 * The later tests go from the edited timeline back to the recording, from ticks to audio samples,
 * and to the wording of a damage message.
 */
#include "VorellCore/Video/KeptSpans.h"

#include "VorellCore/Video/MediaFailure.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Vorell;

namespace {

using Span = KeptSpans::Span;

// Seconds times 600 give ticks: the cut's end at 3.0009 s is 1800.54 ticks, so the next span
// starts at 1801. Cuts are judged after rounding, which is why 2...2.0001 (1200 to 1200.06)
// vanishes.
TEST(KeptSpansTest, BoundsLieOnTicksOfASixHundredthAndMeetNothingCut) {
  struct Row {
    std::vector<VideoEdit::Stretch> cuts;
    double duration;
    std::vector<Span> spans;
  };
  const Row cases[] = {
      {{}, 10, {{0, 6000}}},
      {{{2, 3}}, 10, {{0, 1200}, {1800, 6000}}},
      // Bounds go to the nearest tick.
      {{{2.0004, 3.0009}}, 10.0666667, {{0, 1200}, {1801, 6040}}},
      // A cut shorter than half a tick is no cut.
      {{{2, 2.0001}}, 10, {{0, 6000}}},
      // A cut a hair short of the end leaves nothing after it once rounded.
      {{{8, 9.9999}}, 10, {{0, 4800}}},
      // Two cuts a hair apart leave one span, not an empty one between them.
      {{{2, 3}, {3.0001, 4}}, 10, {{0, 1200}, {2400, 6000}}},
      {{{0, 10}}, 10, {}},
  };

  for (const Row& row : cases) {
    const KeptSpans spans(VideoEdit{row.cuts, false}, row.duration);

    EXPECT_EQ(spans.spans(), row.spans);
    std::int64_t length = 0;
    for (std::size_t index = 0; index < row.spans.size(); ++index) {
      // A span starts on the edited timeline where the lengths before it end, with no gap: {0,
      // 1200} and {1800, 6000} start at 0 and 1200.
      EXPECT_EQ(spans.editedStart(index), length);
      length += row.spans[index].length();
    }
    EXPECT_EQ(spans.length(), length);
  }
}

TEST(KeptSpansTest, TakesNothingFromAVideoWithoutLength) {
  // NaN is a case of its own because it compares false with everything, so a plain "not above
  // zero" test would let it through.
  for (const double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(KeptSpans(VideoEdit{}, duration).empty()) << duration;
  }
}

TEST(KeptSpansTest, FindsTheRecordedMomentOfAnEditedOne) {
  // Kept are 0...2, 3...5 and 6...10, starting at 0, 2 and 4 on an edited timeline of 8 s. So 3.25
  // lies 1.25 s into the second span, at 4.25 recorded; times outside 0...8 are held to the nearer
  // end.
  const KeptSpans spans(VideoEdit{{{2, 3}, {5, 6}}, false}, 10);
  struct Row {
    double edited;
    std::size_t span;
    double recorded;
  };
  const Row cases[] = {
      {-1, 0, 0},
      {0, 0, 0},
      {1.5, 0, 1.5},
      // Where two spans meet, the later one plays.
      {2, 1, 3},
      {3.25, 1, 4.25},
      {4, 2, 6},
      {7.99, 2, 9.99},
      {8, 2, 10},
      {100, 2, 10},
  };

  for (const Row& row : cases) {
    const auto place = spans.locate(row.edited);

    EXPECT_EQ(place.span, row.span) << row.edited;
    EXPECT_NEAR(place.recordedSeconds, row.recorded, 1e-9) << row.edited;
  }
}

// The sample is tick * rate / 600 with halves going away from zero: one tick at 44,100 is 73.5,
// hence 74, and -74 for the tick before zero. A rate of zero gives sample 0.
TEST(KeptSpansTest, PutsATicksSampleAtTheNearestOne) {
  struct Row {
    std::int64_t tick;
    int rate;
    std::int64_t sample;
  };
  const Row cases[] = {
      {600, 48'000, 48'000}, {1, 48'000, 80}, {1, 44'100, 74}, {3, 44'100, 221},
      {-1, 44'100, -74},     {7, 8'000, 93},  {0, 22'050, 0},  {1, 0, 0},
  };

  for (const Row& row : cases) EXPECT_EQ(KeptSpans::sampleAt(row.tick, row.rate), row.sample) << row.tick;
}

TEST(MediaFailureTest, NamesTheDamagedMomentOnTheEditedTimelineInEveryLanguage) {
  const auto failure = MediaFailure::damagedAt(4.54, 9);

  EXPECT_EQ(failure.text(InterfaceLanguage::english), "The video is damaged at 0:04.5");
  EXPECT_EQ(failure.text(InterfaceLanguage::german), "Das Video ist bei 0:04.5 beschädigt");
  EXPECT_EQ(failure.text(InterfaceLanguage::traditionalChinese), "影片在 0:04.5 處已損壞");
  EXPECT_EQ(MediaFailure::damaged().text(InterfaceLanguage::french), "Le fichier est endommagé ou n’est pas une vidéo");
}

}  // namespace
