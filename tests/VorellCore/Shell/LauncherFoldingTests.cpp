/*
 * Checks the rules by which the launcher folds: which states show it compact, where an event leads
 * from a given state, and how a fold runs over time. The state constants feed both the compactness
 * test and the transition table, whose rows go through apply twice, with and without animation.
 * The formula tests hand the result of progress on to spacingAfter and fadedAlpha, and the fade
 * test hands that alpha on to looksFaded, so an error in the easing shows in the later values too.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Shell/LauncherFolding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace Vorell::LauncherFolding;

namespace {

// The flags stand in the order folded, aside, opened while aside. In these constants the third is
// set only together with the second, which leaves five of the eight combinations.
const State open{false, false, false};
const State folded{true, false, false};
const State aside{false, true, false};
const State asideAndFolded{true, true, false};
const State openedWhileAside{false, true, true};

// Compact comes out as folded, or aside without having been opened there. So {false, true, true}
// is not compact although it is aside.
TEST(LauncherFoldingTest, CompactWhenFoldedOrAsideUnopened) {
  EXPECT_FALSE(isCompact(open));
  EXPECT_TRUE(isCompact(folded));
  EXPECT_TRUE(isCompact(aside));
  EXPECT_TRUE(isCompact(asideAndFolded));
  EXPECT_FALSE(isCompact(openedWhileAside));
  // Folded wins even when the user had opened it aside.
  EXPECT_TRUE(isCompact(State{true, true, true}));
}

struct TransitionCase {
  const char* name;
  State from;
  Event event;
  State to;
  // The motion expected when apply is allowed to animate; for the run without animation the test
  // expects none whatever stands here.
  Motion animated;
  bool glints;
  // GoogleTest finds this by argument lookup and prints a failing row by its name instead of
  // dumping its bytes.
  friend void PrintTo(const TransitionCase& row, std::ostream* out) { *out << row.name; }
};

class LauncherTransitionTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(LauncherTransitionTest, MovesBetweenTheFiveStates) {
  const TransitionCase& row = GetParam();

  const Transition animated = apply(row.from, row.event, true);
  const Transition still = apply(row.from, row.event, false);

  EXPECT_EQ(animated.to, row.to);
  EXPECT_EQ(animated.motion, row.animated);
  EXPECT_EQ(animated.glints, row.glints);
  // Only the user's toggle stores the corner. foldBackAfterUse ends in aside just as a toggle from
  // openedWhileAside does, yet it must leave the stored corner alone.
  EXPECT_EQ(animated.storesCorner, row.event == Event::toggle);
  // Without animation the same change happens at once, glint included.
  EXPECT_EQ(still.to, row.to);
  EXPECT_EQ(still.motion, Motion::none);
  EXPECT_EQ(still.glints, row.glints);
}

// Motion is expected only where compactness changes: folded to asideAndFolded is compact on both
// sides, so nothing moves. The glint goes with the rows that fold, not with those that unfold.
// Toggling asideAndFolded clears folded as well, so a later stepBack leads to open and not to
// folded.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherTransitionTest,
    ::testing::Values(
        TransitionCase{"toggleOpen", open, Event::toggle, folded, Motion::fold, true},
        TransitionCase{"toggleFolded", folded, Event::toggle, open, Motion::unfold, false},
        TransitionCase{"toggleAside", aside, Event::toggle, openedWhileAside, Motion::unfold, false},
        TransitionCase{"toggleAsideAndFolded", asideAndFolded, Event::toggle, openedWhileAside, Motion::unfold, false},
        TransitionCase{"toggleOpenedWhileAside", openedWhileAside, Event::toggle, aside, Motion::fold, true},
        TransitionCase{"stepAsideOpen", open, Event::stepAside, aside, Motion::fold, true},
        TransitionCase{"stepAsideFolded", folded, Event::stepAside, asideAndFolded, Motion::none, false},
        TransitionCase{"stepAsideOpenedWhileAside", openedWhileAside, Event::stepAside, openedWhileAside, Motion::none,
                       false},
        TransitionCase{"stepBackAside", aside, Event::stepBack, open, Motion::unfold, false},
        TransitionCase{"stepBackAsideAndFolded", asideAndFolded, Event::stepBack, folded, Motion::none, false},
        TransitionCase{"stepBackOpenedWhileAside", openedWhileAside, Event::stepBack, open, Motion::none, false},
        TransitionCase{"foldBackAfterUse", openedWhileAside, Event::foldBackAfterUse, aside, Motion::fold, true},
        TransitionCase{"openWithoutAnimationFolded", folded, Event::openWithoutAnimation, open, Motion::none, false},
        TransitionCase{"openWithoutAnimationAside", aside, Event::openWithoutAnimation, openedWhileAside, Motion::none,
                       false},
        // Events that mean nothing in the state.
        TransitionCase{"foldBackWhenOpen", open, Event::foldBackAfterUse, open, Motion::none, false},
        TransitionCase{"stepBackWhenOpen", open, Event::stepBack, open, Motion::none, false},
        TransitionCase{"openWithoutAnimationWhenOpen", open, Event::openWithoutAnimation, open, Motion::none, false}),
    VorellTest::CaseName());

struct FoldCase {
  const char* name;
  double t;
  // Follows 3t² − 2t³ with t held to at most 1: 0.25 gives 0.1875 − 0.03125 = 0.15625, and 1.7
  // counts as 1.
  double foldingProgress;
  // The gap after a view 40 wide with a normal spacing of 8, which is 8 − 48p. At p = 0.15625 that
  // is 8 − 7.5 = 0.5.
  double spacingAfterFortyWide;
  // Equals 1 − p³, so the buttons stay nearly opaque for the first half (0.875 at p = 0.5) and
  // fade mostly in the second.
  double alpha;
  friend void PrintTo(const FoldCase& row, std::ostream* out) { *out << row.name; }
};

class LauncherFoldFormulaTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(LauncherFoldFormulaTest, EasesTheSpacingAndFadesTheButtons) {
  const FoldCase& row = GetParam();

  const double folding = progress(row.t, true);
  // Unfolding runs the same curve backwards: at t = 0.25 folding has reached 0.15625 and unfolding
  // 0.84375.
  const double unfolding = progress(row.t, false);

  EXPECT_DOUBLE_EQ(folding, row.foldingProgress);
  EXPECT_DOUBLE_EQ(unfolding, 1 - row.foldingProgress);
  EXPECT_DOUBLE_EQ(spacingAfter(40, 8, folding), row.spacingAfterFortyWide);
  EXPECT_DOUBLE_EQ(fadedAlpha(folding), row.alpha);
}

// At p = 1 the gap is −40: the next view's leading edge lies on this one's.
INSTANTIATE_TEST_SUITE_P(Points, LauncherFoldFormulaTest,
                         ::testing::Values(FoldCase{"start", 0, 0, 8, 1}, FoldCase{"middle", 0.5, 0.5, -16, 0.875},
                                           FoldCase{"end", 1, 1, -40, 0}, FoldCase{"past", 1.7, 1, -40, 0},
                                           FoldCase{"quarter", 0.25, 0.15625, 0.5, 1 - 0.15625 * 0.15625 * 0.15625}),
                         VorellTest::CaseName());

// A fade a hair below opaque is drawn by the toolkit as opaque, straight onto the window, where
// the effects inside the view fail to paint; it must count as opaque. The first step of a fold
// and the last of an unfold land there.
TEST(LauncherFoldFormulaTest, OnlyAVisiblyFadedViewIsDrawnThroughAFade) {
  // Progress here is about 0.000012, and its cube leaves an alpha some 1.7e-15 below 1. A double
  // can still tell that from 1, so a plain comparison with 1 would wrongly call the view faded.
  const double firstFoldStep = fadedAlpha(progress(0.002, true));
  const double lastUnfoldStep = fadedAlpha(progress(0.998, false));
  EXPECT_LT(firstFoldStep, 1);
  EXPECT_FALSE(looksFaded(firstFoldStep));
  EXPECT_FALSE(looksFaded(lastUnfoldStep));
  EXPECT_FALSE(looksFaded(1));
  // The limit agrees with rounding to 255 steps of alpha: 254.6 rounds up to 255 and counts as
  // opaque, 254.4 rounds down to 254 and counts as faded.
  EXPECT_FALSE(looksFaded(254.6 / 255));
  EXPECT_TRUE(looksFaded(254.4 / 255));
  EXPECT_TRUE(looksFaded(0.5));
  EXPECT_TRUE(looksFaded(0));
}

}  // namespace
