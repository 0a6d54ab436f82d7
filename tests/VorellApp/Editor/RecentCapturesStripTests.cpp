/*
 * Drives RecentCapturesStrip against a fake window and checks which neighbour it opens, what it
 * shows after a removal, and how its width and hidden state are stored. The Strip fixture ties a
 * temporary folder, a defaults store and the fake window to one strip. The stepping and removal
 * tests fill the list with refreshHistory, set the window's shown capture directly and then act on
 * the strip. The strip answers through the host, whose fields hold what the tests compare. Stored
 * values that a strip should start from must be in the defaults before make() is called.
 */
#include "VorellApp/Editor/RecentCapturesStrip.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Library/CaptureGridView.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Library/RecentCaptures.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vorell;

namespace {

// A window that shows one capture at a time and records what the strip asks of it.
struct RecordingHost : RecentCapturesHost {
  std::optional<std::filesystem::path> shown;
  std::vector<std::filesystem::path> opened;
  std::set<std::filesystem::path> unloadable;
  bool closed = false;
  // Starts at a value that no test expects, so a strip that made no layout call fails the edge
  // checks instead of passing by chance.
  double trailing = -1;

  std::optional<std::filesystem::path> shownCapture() const override { return shown; }
  void openFromHistory(const CaptureItem& item) override {
    // The request is recorded before the load is judged, so a capture that fails to open still
    // appears in opened while shown keeps its old value. The walking tests rest on that
    // difference.
    opened.push_back(item.url);
    if (!unloadable.count(item.url)) shown = item.url;
  }
  bool loadAfterRemoval(const CaptureItem& item) override {
    // Nothing goes into opened here. The strip learns the outcome from the return value, and false
    // makes it go on to its next choice.
    if (unloadable.count(item.url)) return false;
    shown = item.url;
    return true;
  }
  void takeDownAndClose() override {
    shown.reset();
    closed = true;
  }
  void layoutWorkspace(double points) override { trailing = points; }
};

// Builds image items named by index, "/captures/0.png" first. Index 0 counts as the most recent,
// and an offset of +1 leads to the next higher index.
std::vector<CaptureItem> listed(int count) {
  std::vector<CaptureItem> items;
  for (int index = 0; index < count; ++index) {
    items.push_back(CaptureItem{"/captures/" + std::to_string(index) + ".png", {}, CaptureItem::Kind::image});
  }
  return items;
}

struct Strip {
  Strip() : defaults(std::make_shared<Defaults>(folder.path(), "editor")) {}
  // Built on demand so that a test can first put values into defaults. A second call destroys the
  // earlier strip, and references to it with it.
  RecentCapturesStrip& make() {
    strip = std::make_unique<RecentCapturesStrip>(&host, defaults);
    return *strip;
  }
  // The order matters: defaults is built from the folder's path, and strip, which is given a
  // pointer to host, comes last so that it is destroyed first.
  VorellTest::TemporaryFolder folder;
  std::shared_ptr<Defaults> defaults;
  RecordingHost host;
  std::unique_ptr<RecentCapturesStrip> strip;
};

struct StepCase {
  const char* name;
  const char* shown;
  int offset;
  const char* opened;  // empty: a beep and nothing opened
};

class StripStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(StripStepping, OpensTheNeighbourOrBeeps) {
  const auto& row = GetParam();
  Strip fixture;
  RecentCapturesStrip& strip = fixture.make();
  strip.refreshHistory(listed(5));
  fixture.host.shown = std::filesystem::path(row.shown);
  // The count comes from outside the fixture and may already be above zero, so the checks compare
  // the difference.
  const auto beeps = systemBeepCount();

  strip.stepCapture(row.offset);

  if (*row.opened) {
    ASSERT_EQ(fixture.host.opened.size(), 1u);
    EXPECT_EQ(fixture.host.opened[0], std::filesystem::path(row.opened));
    EXPECT_EQ(systemBeepCount(), beeps);
    EXPECT_EQ(strip.history()->markedURL(), std::filesystem::path(row.opened));
  } else {
    EXPECT_TRUE(fixture.host.opened.empty());
    EXPECT_EQ(systemBeepCount(), beeps + 1);
  }
}

// In FoundByStandardisedPath "/captures/./x/../2.png" reduces to "/captures/2.png", so +1 opens
// index 3. Comparing the plain text would find no entry and beep.
INSTANTIATE_TEST_SUITE_P(Cases, StripStepping,
                         ::testing::Values(StepCase{"NextInTheMiddle", "/captures/2.png", 1, "/captures/3.png"},
                                           StepCase{"PreviousInTheMiddle", "/captures/2.png", -1, "/captures/1.png"},
                                           StepCase{"NoPreviousForTheFirst", "/captures/0.png", -1, ""},
                                           StepCase{"NoNextForTheLast", "/captures/4.png", 1, ""},
                                           StepCase{"NotListedHasNoNeighbours", "/captures/old.png", 1, ""},
                                           StepCase{"FoundByStandardisedPath", "/captures/./x/../2.png", 1,
                                                    "/captures/3.png"}),
                         VorellTest::CaseName{});

// unloadable, shown, opened and shownAtEnd hold indexes into the five listed captures, while steps
// mixes offsets with indexes. Index 1 therefore cannot be shown from elsewhere in a walk, because
// 1 is read as a step.
struct WalkCase {
  const char* name;
  std::vector<int> unloadable;
  int shown;
  // +1 and -1 step; any other number shows that capture from elsewhere (the library, say).
  std::vector<int> steps;
  std::vector<int> opened;
  int beeps;
  int shownAtEnd;
};

class StripWalking : public ::testing::TestWithParam<WalkCase> {};

// A step counts from the last capture tried, not from the one still shown, unless the window has
// moved to another capture since. Otherwise a capture that does not load would be asked for again
// at each step and block the way.
TEST_P(StripWalking, StepsPastCapturesThatDoNotOpen) {
  const auto& row = GetParam();
  Strip fixture;
  RecentCapturesStrip& strip = fixture.make();
  const auto items = listed(5);
  strip.refreshHistory(items);
  for (int index : row.unloadable) fixture.host.unloadable.insert(items[index].url);
  fixture.host.shown = items[row.shown].url;
  const auto beeps = systemBeepCount();

  for (int step : row.steps) {
    if (step == 1 || step == -1) {
      strip.stepCapture(step);
    } else {
      // Changes the window without a call to the strip, which has to find out by asking for the
      // shown capture.
      fixture.host.shown = items[step].url;
    }
  }

  std::vector<std::filesystem::path> expected;
  for (int index : row.opened) expected.push_back(items[index].url);
  EXPECT_EQ(fixture.host.opened, expected);
  EXPECT_EQ(systemBeepCount(), beeps + row.beeps);
  EXPECT_EQ(fixture.host.shown, items[row.shownAtEnd].url);
}

// BackFromOneThatFailed shows 2 and fails at 3; -1 then opens 2, counted from 3, where counting
// from the shown 2 would give 1. In ACaptureShownElsewhereMeanwhile the try at 1 fails, the window
// moves to 4, and -1 opens 3, so the failed place is forgotten. A beep leaves the place alone:
// TheLastThenNoFurther fails at 4, beeps, then goes back to 3.
INSTANTIATE_TEST_SUITE_P(Cases, StripWalking,
                         ::testing::Values(WalkCase{"OneInTheMiddle", {2}, 1, {1, 1, 1}, {2, 3, 4}, 0, 4},
                                           WalkCase{"OneInTheMiddleBackwards", {2}, 3, {-1, -1, -1}, {2, 1, 0}, 0, 0},
                                           WalkCase{"TwoInARow", {1, 2}, 0, {1, 1, 1}, {1, 2, 3}, 0, 3},
                                           WalkCase{"TheFirstThenNoFurther", {0}, 2, {-1, -1, -1, 1}, {1, 0, 1}, 1, 1},
                                           WalkCase{"TheLastThenNoFurther", {4}, 3, {1, 1, -1}, {4, 3}, 1, 3},
                                           WalkCase{"BackFromOneThatFailed", {3}, 2, {1, -1}, {3, 2}, 0, 2},
                                           WalkCase{"AllButTheShownOne", {0, 1, 3, 4}, 2, {1, 1, 1}, {3, 4}, 1, 2},
                                           WalkCase{
                                               "ACaptureShownElsewhereMeanwhile", {1}, 0, {1, 4, -1}, {1, 3}, 0, 3}),
                         VorellTest::CaseName{});

// Of 100 items the strip keeps indexes 0 to 59 and drops the rest from the back, so the list has
// to be passed newest first.
TEST(RecentCapturesStrip, KeepsTheSixtyMostRecent) {
  Strip fixture;
  RecentCapturesStrip& strip = fixture.make();

  strip.refreshHistory(listed(100));

  ASSERT_EQ(strip.history()->items().size(), RecentCaptures::listed);
  EXPECT_EQ(strip.history()->items().back().url, std::filesystem::path("/captures/59.png"));
}

struct RemovalCase {
  const char* name;
  const char* shown;
  std::vector<const char*> unloadable;
  const char* nowShown;  // empty: the window closed
};

class AfterRemoval : public ::testing::TestWithParam<RemovalCase> {};

// The capture being left is still in the strip's list when the call is made, and its place there
// gives the neighbours. From index 1 of three the strip tries 2, then 0, then closes the window.
TEST_P(AfterRemoval, ShowsTheNextThenThePreviousElseCloses) {
  const auto& row = GetParam();
  Strip fixture;
  RecentCapturesStrip& strip = fixture.make();
  strip.refreshHistory(listed(3));
  fixture.host.shown = std::filesystem::path(row.shown);
  for (const char* path : row.unloadable) fixture.host.unloadable.insert(path);

  strip.showNeighbourAfterRemoval();

  if (*row.nowShown) {
    EXPECT_EQ(fixture.host.shown, std::filesystem::path(row.nowShown));
    EXPECT_FALSE(fixture.host.closed);
  } else {
    EXPECT_TRUE(fixture.host.closed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterRemoval,
    ::testing::Values(RemovalCase{"NextFirst", "/captures/1.png", {}, "/captures/2.png"},
                      RemovalCase{"LastShowsTheOneBefore", "/captures/2.png", {}, "/captures/1.png"},
                      RemovalCase{
                          "NextUnloadableShowsPrevious", "/captures/1.png", {"/captures/2.png"}, "/captures/0.png"},
                      RemovalCase{"NeitherLoadsCloses", "/captures/1.png", {"/captures/0.png", "/captures/2.png"}, ""},
                      RemovalCase{"NotListedCloses", "/captures/gone.png", {}, ""}),
    VorellTest::CaseName{});

// stored is what the defaults hold before the strip exists, nullopt meaning no entry. A negative
// dragged widens the strip: 176 with -20 gives 196.
struct WidthCase {
  const char* name;
  std::optional<double> stored;
  double dragged;
  double startWidth;
  double endWidth;
};

class StripWidth : public ::testing::TestWithParam<WidthCase> {};

// The limits apply to the stored width as well as to the drag, and the result is written back even
// for a drag of 0: a stored 500 is replaced by 340 this way.
TEST_P(StripWidth, IsLimitedAndStored) {
  const auto& row = GetParam();
  Strip fixture;
  if (row.stored) fixture.defaults->setDouble(RecentCaptures::widthKey, *row.stored);
  RecentCapturesStrip& strip = fixture.make();
  const double start = strip.currentHistoryWidth();

  strip.resizeHistoryStrip(row.dragged);

  EXPECT_DOUBLE_EQ(start, row.startWidth);
  EXPECT_DOUBLE_EQ(strip.currentHistoryWidth(), row.endWidth);
  EXPECT_DOUBLE_EQ(fixture.defaults->doubleForKey(RecentCaptures::widthKey), row.endWidth);
  // The workspace edge keeps 18 points more than the strip's width, so a width of 196 gives 214.
  EXPECT_DOUBLE_EQ(fixture.host.trailing, row.endWidth + 18);
}

// A stored 0 counts as no choice and gives 176. The range is 164 to 340: from 200 a drag of 100
// would leave 100 and stops at 164, and one of -400 would give 600 and stops at 340.
INSTANTIATE_TEST_SUITE_P(Cases, StripWidth,
                         ::testing::Values(WidthCase{"MissingGivesDefault", std::nullopt, -20, 176, 196},
                                           WidthCase{"ZeroGivesDefault", 0, 0, 176, 176},
                                           WidthCase{"TooWideIsLimited", 500, 0, 340, 340},
                                           WidthCase{"DragRightStopsAtNarrowest", 200, 100, 200, 164},
                                           WidthCase{"DragLeftStopsAtWidest", 200, -400, 200, 340}),
                         VorellTest::CaseName{});

TEST(RecentCapturesStrip, HidingIsStoredAndMovesTheWorkspaceEdge) {
  Strip fixture;
  RecentCapturesStrip& strip = fixture.make();

  strip.toggleHistory();
  // Both values are read between the two toggles, because the second toggle overwrites them.
  const double hiddenTrailing = fixture.host.trailing;
  const bool storedHidden = fixture.defaults->boolForKey(RecentCaptures::hiddenKey);
  strip.toggleHistory();

  EXPECT_DOUBLE_EQ(hiddenTrailing, 10);
  EXPECT_TRUE(storedHidden);
  EXPECT_DOUBLE_EQ(fixture.host.trailing, 176 + 18);
  EXPECT_FALSE(fixture.defaults->boolForKey(RecentCaptures::hiddenKey));
  fixture.defaults->setBool(RecentCaptures::hiddenKey, true);
  Strip another;
  // Shares the first fixture's store before make(), so the new strip starts from the stored flag
  // as a later window would.
  another.defaults = fixture.defaults;
  EXPECT_TRUE(another.make().isHistoryHidden());
}

}  // namespace
