/*
 * Tests how a video edit, a list of cuts plus a flag for sound removal, behaves when it is
 * normalized, measured, changed and merged. Two timelines run through the tables: the recorded
 * one, in which cuts are stored, and the edited one, which closes the gaps they leave. takeOut,
 * keepOnly and putBack change the edit they are called on, so their tests work on a copy and,
 * after a refusal, expect it to equal the edit they started from.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Video/VideoEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

using namespace Vorell;

namespace {

using CutList = std::vector<VideoEdit::Stretch>;

VideoEdit withCuts(CutList cuts, bool removesSound = false) {
  return VideoEdit{std::move(cuts), removesSound};
}

// 1000 cuts of 0.5 s, one at the start of every second of a 1000 s video.
VideoEdit fullEdit() {
  // Over 1000 s this keeps the second half of each second, 500 s in all, so edited time 0.25 is
  // recorded time 0.75. The full rows below use it as an edit with no room for one more separate
  // cut.
  VideoEdit edit;
  for (int second = 0; second < 1000; ++second) edit.cuts.push_back({double(second), second + 0.5});
  return edit;
}

TEST(VideoEditTest, NormalFormJoinsOverlapsAndKeepsTouchingCutsApart) {
  struct Row {
    CutList given;
    CutList expected;
  };
  // Only a real overlap joins: {2, 4} starts before {1, 3} ends and gives {1, 4}, while a cut that
  // starts just where another ends stays apart, even the empty {1, 1}. In the last row the inner
  // cut must not pull the end back from 5 to 3.
  const Row cases[] = {
      {{{1, 2}, {2, 3}}, {{1, 2}, {2, 3}}}, {{{1, 3}, {2, 4}}, {{1, 4}}},
      {{{1, 1}, {1, 3}}, {{1, 1}, {1, 3}}}, {{{3, 4}, {1, 2.5}, {2, 3}}, {{1, 3}, {3, 4}}},
      {{{1, 5}, {2, 3}}, {{1, 5}}},
  };

  for (const Row& row : cases) EXPECT_EQ(VideoEdit::normalized(row.given), row.expected);
}

TEST(VideoEditTest, KeptStretchesClipCutsToTheVideo) {
  struct Row {
    CutList cuts;
    double duration;
    CutList kept;
    double editedDuration;
  };
  // Touching cuts leave no empty stretch between them, and what lies outside 0...10 counts for
  // nothing: {-1, 4} removes 4 s and {12, 13} none. The edited duration is the sum of the kept
  // lengths, 2 + 7 = 9 in the second row.
  const Row cases[] = {
      {{}, 10, {{0, 10}}, 10},
      {{{2, 3}}, 10, {{0, 2}, {3, 10}}, 9},
      {{{0, 1}, {1, 2}, {8, 12}}, 10, {{2, 8}}, 6},
      {{{-1, 4}, {12, 13}}, 10, {{4, 10}}, 6},
      {{{0, 10}}, 10, {}, 0},
  };

  for (const Row& row : cases) {
    EXPECT_EQ(withCuts(row.cuts).keptStretches(row.duration), row.kept);
    EXPECT_DOUBLE_EQ(withCuts(row.cuts).editedDuration(row.duration), row.editedDuration);
  }
}

struct TimeCase {
  const char* name;
  CutList cuts;
  // Read in two ways: as an edited time by originalTime and as a recorded time by editedTime. With
  // {2, 3} cut, 5 therefore gives 6 one way and 4 the other.
  double time;
  // Matters at a seam, where one edited time has two recorded ones: edited 2 is 3 with the next
  // stretch preferred, otherwise 2.
  bool preferNext;
  double original;  // originalTime of `time`
  double edited;    // editedTime of `time`
};

class VideoEditTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(VideoEditTimes, MapBetweenTheRecordedAndTheEditedTimeline) {
  const VideoEdit edit = withCuts(GetParam().cuts);

  EXPECT_DOUBLE_EQ(edit.originalTime(GetParam().time, 10, GetParam().preferNext), GetParam().original);
  EXPECT_DOUBLE_EQ(edit.editedTime(GetParam().time, 10), GetParam().edited);
}

// A recorded time inside a cut falls on its seam, so 2.5 plays at 2. Times outside the video are
// clamped, and edited 9 stays at recorded 10 although the next stretch is preferred, as none
// follows.
INSTANTIATE_TEST_SUITE_P(Cases, VideoEditTimes,
                         ::testing::Values(TimeCase{"noCutsIsTheIdentity", {}, 4.5, true, 4.5, 4.5},
                                           TimeCase{"seamToTheNextStretch", {{2, 3}}, 2, true, 3, 2},
                                           TimeCase{"seamToThePreviousEnd", {{2, 3}}, 2, false, 2, 2},
                                           TimeCase{"insideACut", {{2, 3}}, 2.5, true, 3.5, 2},
                                           TimeCase{"afterACut", {{2, 3}}, 5, true, 6, 4},
                                           TimeCase{"endOfTheLastStretch", {{2, 3}}, 9, true, 10, 8},
                                           TimeCase{"beyondTheEnd", {{2, 3}}, 20, true, 10, 9},
                                           TimeCase{"beforeTheStart", {{2, 3}}, -1, true, 0, 0},
                                           TimeCase{"nothingKept", {{0, 10}}, 1, true, 0, 0}),
                         VorellTest::CaseName());

// One walk over the stretches must give what asking for each cut's start alone gives.
TEST(VideoEditTest, CutMarksLieWhereTheirStartsPlay) {
  // Kept are 2...2.5, 3...4 and 4.5...7, so the cut at 4 plays at 0.5 + 1 = 1.5. Cuts wholly
  // outside the video still get a mark, clamped to 0 or 4, which keeps a mark's index equal to its
  // cut's.
  const VideoEdit edit = withCuts({{-2, -1}, {0, 1}, {1, 2}, {2.5, 3}, {4, 4.5}, {7, 12}, {13, 14}});

  const auto marks = edit.cutMarkTimes(10);

  ASSERT_EQ(marks.size(), edit.cuts.size());
  for (std::size_t index = 0; index < marks.size(); ++index) {
    EXPECT_DOUBLE_EQ(marks[index], edit.editedTime(edit.cuts[index].start, 10)) << index;
  }
  EXPECT_EQ(marks, (std::vector<double>{0, 0, 0, 0.5, 1.5, 4, 4}));
}

struct TakeOutCase {
  const char* name;
  VideoEdit edit;
  // Start and end are edited times, while `expected` holds recorded ones.
  double start;
  double end;
  double duration;
  std::optional<CutList> expected;  // none: refused
};

class VideoEditTakeOut : public ::testing::TestWithParam<TakeOutCase> {};

TEST_P(VideoEditTakeOut, TakesOutOrLeavesTheEditAsItWas) {
  VideoEdit edit = GetParam().edit;

  const bool taken = edit.takeOut(GetParam().start, GetParam().end, GetParam().duration);

  EXPECT_EQ(taken, GetParam().expected.has_value());
  EXPECT_EQ(edit.cuts, GetParam().expected.value_or(GetParam().edit.cuts));
}

// Both the piece taken and what remains must reach 0.05 s; 0...9.96 leaves 0.04 and is refused. A
// start on a seam maps to the next stretch, so edited 2...2.5 becomes {3, 3.5}. Edited 4.5 lies
// 0.5 past the second seam at 4, which is recorded 6.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoEditTakeOut,
    ::testing::Values(TakeOutCase{"everything", {}, 0, 10, 10, std::nullopt},
                      TakeOutCase{"allButTooLittle", {}, 0, 9.96, 10, std::nullopt},
                      TakeOutCase{"tooShort", {}, 1, 1.04, 10, std::nullopt},
                      // 0.3 − 0.25 is a little below 0.05 in binary; it still counts as the minimum.
                      TakeOutCase{"justTheMinimum", {}, 0.25, 0.3, 10, CutList{{0.25, 0.3}}},
                      TakeOutCase{"clampedToTheTimeline", {}, -3, 1, 10, CutList{{0, 1}}},
                      TakeOutCase{"mappedPastACut", withCuts({{2, 3}}), 4, 5, 10, CutList{{2, 3}, {5, 6}}},
                      TakeOutCase{"overTwoCutsMakesOne", withCuts({{2, 3}, {5, 6}}), 1.5, 4.5, 10, CutList{{1.5, 6.5}}},
                      TakeOutCase{"touchingStaysApart", withCuts({{2, 3}}), 2, 2.5, 10, CutList{{2, 3}, {3, 3.5}}},
                      TakeOutCase{"soundUntouched", withCuts({}, true), 1, 2, 10, CutList{{1, 2}}},
                      TakeOutCase{"fullOverlapping", fullEdit(), 0.25, 0.75, 1000,
                                  [] {
                                    // Edited 0.25...0.75 is recorded 0.75...1.75 and swallows {1,
                                    // 1.5}, so the count stays at 1000.
                                    CutList cuts = fullEdit().cuts;
                                    cuts[1] = {0.75, 1.75};
                                    return cuts;
                                  }()},
                      TakeOutCase{"fullTouchingJoined", fullEdit(), 0, 0.25, 1000,
                                  [] {
                                    // Edited 0...0.25 is recorded 0.5...0.75 and touches {0, 0.5}.
                                    // Kept apart it would be cut 1001, so here the two are joined.
                                    CutList cuts = fullEdit().cuts;
                                    cuts[0] = {0, 0.75};
                                    return cuts;
                                  }()},
                      TakeOutCase{"fullApartRefused", fullEdit(), 0.1, 0.3, 1000, std::nullopt}),
    VorellTest::CaseName());

TEST(VideoEditTest, KeepOnlyTakesOutWhatIsBeforeAndAfter) {
  struct Row {
    VideoEdit edit;
    double start;
    double end;
    std::optional<CutList> expected;
  };
  // Start and end are edited times. With {1, 2} cut, 2...5 is recorded 3...6, so the head {0, 3}
  // absorbs the old cut. In the full edit the tail begins at recorded 999.9, clear of the last cut
  // {999, 999.5}.
  const Row cases[] = {
      {{}, 0, 10, std::nullopt},
      {{}, -1, 12, std::nullopt},
      {{}, 4, 4.04, std::nullopt},
      {{}, 0, 5, CutList{{5, 10}}},
      {{}, 2, 5, CutList{{0, 2}, {5, 10}}},
      // A head too short to take out stays; the tail goes.
      {{}, 0.03, 5, CutList{{5, 10}}},
      {withCuts({{1, 2}}, true), 2, 5, CutList{{0, 3}, {6, 10}}},
      // The tail is long enough but the edit is full and it touches no cut: nothing changes,
      // even when the head could go.
      {fullEdit(), 0, 499.9, std::nullopt},
      {fullEdit(), 0.1, 499.9, std::nullopt},
  };

  for (const Row& row : cases) {
    VideoEdit edit = row.edit;
    const double duration = row.edit.cuts.size() == 1000 ? 1000 : 10;

    const bool kept = edit.keepOnly(row.start, row.end, duration);

    EXPECT_EQ(kept, row.expected.has_value()) << row.start << "..." << row.end;
    EXPECT_EQ(edit.cuts, row.expected.value_or(row.edit.cuts)) << row.start << "..." << row.end;
    EXPECT_EQ(edit.removesSound, row.edit.removesSound);
  }
}

TEST(VideoEditTest, PutBackTakesOnlyAnExistingCut) {
  const VideoEdit before = withCuts({{1, 2}, {3, 4}, {5, 6}});

  for (const std::ptrdiff_t index : {std::ptrdiff_t{-1}, std::ptrdiff_t{3}}) {
    VideoEdit edit = before;
    EXPECT_FALSE(edit.putBack(index));
    EXPECT_EQ(edit, before);
  }
  VideoEdit edit = before;
  EXPECT_TRUE(edit.putBack(1));
  EXPECT_EQ(edit.cuts, (CutList{{1, 2}, {5, 6}}));
}

TEST(VideoEditTest, SuggestedStretchFitsTheVideo) {
  struct Row {
    double playhead;
    double length;
    std::optional<VideoEdit::Stretch> expected;
  };
  // The rows fit a length of 2 s or half the video, whichever is less, and none if that is under
  // 0.05 s. Near the end the stretch slides back instead of shrinking: 2.8 of 3 s starts at 3 -
  // 1.5 = 1.5.
  const Row cases[] = {
      {2.8, 3, VideoEdit::Stretch{1.5, 3}},
      {59, 60, VideoEdit::Stretch{58, 60}},
      {10, 60, VideoEdit::Stretch{10, 12}},
      {-4, 60, VideoEdit::Stretch{0, 2}},
      {1, 4, VideoEdit::Stretch{1, 3}},
      {0, 0.1, VideoEdit::Stretch{0, 0.05}},
      {0, 0.08, std::nullopt},
      {0, 0, std::nullopt},
  };

  for (const Row& row : cases) {
    EXPECT_EQ(VideoEdit::suggestedStretch(row.playhead, row.length), row.expected) << row.playhead << " " << row.length;
  }
}

struct MergeCase {
  const char* name;
  VideoEdit first;
  VideoEdit second;
  double duration;
  std::variant<VideoEdit, HidingRecoveryRefusal> expected;
};

class VideoEditMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(VideoEditMerge, BringsTwoCopiesTogetherOrRefuses) {
  EXPECT_EQ(GetParam().first.merged(GetParam().second, GetParam().duration), GetParam().expected);
}

// Offsets 0 and 0.5 interleave two such lists without contact (0...0.1, 0.5...0.6, 1...1.1), so
// 500 and 501 cuts make 1001 separate ones.
VideoEdit manyApart(int count, double offset) {
  VideoEdit edit;
  for (int index = 0; index < count; ++index) edit.cuts.push_back({index + offset, index + offset + 0.1});
  return edit;
}

constexpr auto refusedToCombine = HidingRecoveryRefusal::cannotCombine;
constexpr auto endless = std::numeric_limits<double>::infinity();

// An end past the video is clipped when it is off by 1e-10 and refused at 1e-8. {0, 6} and {5, 10}
// each leave something alone but nothing together, which has a refusal of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoEditMerge,
    ::testing::Values(MergeCase{"joinsAndKeepsSoundRemoval", withCuts({{1, 3}}), withCuts({{2, 4}, {6, 7}}, true), 10,
                                withCuts({{1, 4}, {6, 7}}, true)},
                      MergeCase{"zeroDuration", {}, {}, 0, refusedToCombine},
                      MergeCase{"negativeDuration", {}, {}, -1, refusedToCombine},
                      MergeCase{"infiniteDuration", {}, {}, endless, refusedToCombine},
                      MergeCase{"negativeStart", withCuts({{-0.5, 1}}), {}, 10, refusedToCombine},
                      MergeCase{"endsTooFarPastTheEnd", {}, withCuts({{9, 10 + 1e-8}}), 10, refusedToCombine},
                      MergeCase{"endsAHairPastTheEnd", {}, withCuts({{9, 10 + 1e-10}}), 10, withCuts({{9, 10}})},
                      MergeCase{"togetherCoverEverything", withCuts({{0, 6}}), withCuts({{5, 10}}), 10,
                                HidingRecoveryRefusal::leavesNothing},
                      MergeCase{"tooManyTogether", manyApart(500, 0), manyApart(501, 0.5), 1000, refusedToCombine}),
    VorellTest::CaseName());

}  // namespace
