/*
 * Checks when a watch on one screen tells that a window covers it, with made-up windows instead of
 * the platform's own. Scene hands over the display and the window list through the two functions
 * of its Sight, and counts how often the list is asked for. Those functions point back to the
 * scene, so it has to outlive the watch. The table calls check() twice on an unchanged scene; the
 * later tests call checkSoon(), whose second look comes by way of the event loop.
 */
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Shell/FullScreenWatch.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

const QRectF watchedFrame(0, 0, 1920, 1080);
const QRectF otherFrame(1920, 0, 1280, 1024);

WindowSnapshot window(const QRectF& frame, int layer = 0, double alpha = 1.0) {
  WindowSnapshot snapshot;
  snapshot.id = 7;
  snapshot.frame = frame;
  snapshot.layer = layer;
  snapshot.alpha = alpha;
  return snapshot;
}

// The windows and the display the watch sees, as a test sets them.
struct Scene {
  std::vector<WindowSnapshot> windows;
  bool hasDisplay = true;
  int looks = 0;

  // Both functions read the scene when they are called, so a test can swap the windows between two
  // looks.
  FullScreenWatch::Sight sight() {
    return {[this](const QScreen&) -> std::optional<Vorell::Display> {
              if (!hasDisplay) return std::nullopt;
              return Vorell::Display{1, watchedFrame, 1.0};
            },
            [this] {
              ++looks;
              return windows;
            }};
  }
};

struct CheckCase {
  const char* name;
  std::vector<WindowSnapshot> windows;
  bool hasScreen;
  bool hasDisplay;
  // The values onChange should pass, in order. Empty means it stays silent, since the watch starts
  // out as not covered.
  std::vector<bool> told;
  friend void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.name; }
};

class FullScreenCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FullScreenCheckTest, TellsOnlyAChangeOnTheWatchedScreen) {
  const CheckCase& row = GetParam();
  Scene scene;
  scene.windows = row.windows;
  scene.hasDisplay = row.hasDisplay;
  FullScreenWatch watch([&row]() -> QScreen* { return row.hasScreen ? QGuiApplication::primaryScreen() : nullptr; },
                        scene.sight());
  std::vector<bool> told;
  watch.onChange = [&told](bool covered) { told.push_back(covered); };

  watch.check();
  // Nothing has moved since the first check; a watch that told every look instead of every change
  // would give {true, true}.
  watch.check();

  EXPECT_EQ(told, row.told);
  EXPECT_EQ(watch.isFullScreen(), !row.told.empty() && row.told.back());
}

// Windows stand front to back. The 800 by 600 window at layer 0 settles its row although a
// covering one lies behind it, while the menu at layer 101 is skipped and the window behind it
// counts.
INSTANTIATE_TEST_SUITE_P(
    Table, FullScreenCheckTest,
    ::testing::Values(
        CheckCase{"coveringWindow", {window(watchedFrame.adjusted(-1, -1, 1, 1))}, true, true, {true}},
        CheckCase{"fullScreenOnAnotherScreen", {window(otherFrame)}, true, true, {}},
        CheckCase{"frontWindowDecidesAlone", {window({100, 100, 800, 600}), window(watchedFrame)}, true, true, {}},
        CheckCase{"menuAboveIsPassedOver", {window({0, 0, 300, 400}, 101), window(watchedFrame)}, true, true, {true}},
        CheckCase{"noScreen", {window(watchedFrame)}, false, true, {}},
        CheckCase{"screenWithoutDisplay", {window(watchedFrame)}, true, false, {}}),
    VorellTest::CaseName{});

// Two looks, one answer: the second check only confirms.
TEST(FullScreenWatchTest, AChangeIsToldOnceAlthoughCheckedTwice) {
  Scene scene;
  FullScreenWatch watch([] { return QGuiApplication::primaryScreen(); }, scene.sight());
  std::vector<bool> told;
  watch.onChange = [&told](bool covered) { told.push_back(covered); };
  auto checkSoonAndSettle = [&] {
    // Counting from here lets the helper serve twice. The wait ends at two looks or after five
    // seconds, so a missing look fails the count instead of hanging the test.
    const int looksBefore = scene.looks;
    watch.checkSoon();
    QElapsedTimer clock;
    clock.start();
    while (scene.looks < looksBefore + 2 && clock.elapsed() < 5000) VorellTest::runEventsFor(20);
    return scene.looks - looksBefore;
  };

  scene.windows = {window(watchedFrame)};
  const int looksEntering = checkSoonAndSettle();
  const auto toldEntering = told;
  scene.windows = {};
  const int looksLeaving = checkSoonAndSettle();

  EXPECT_EQ(looksEntering, 2);
  EXPECT_EQ(toldEntering, std::vector<bool>{true});
  EXPECT_EQ(looksLeaving, 2);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// A watch that is gone before its second look is not looked through.
TEST(FullScreenWatchTest, TheSecondLookWaitsForNothingOnceTheWatchIsGone) {
  Scene scene;
  auto watch = std::make_unique<FullScreenWatch>([] { return QGuiApplication::primaryScreen(); }, scene.sight());

  watch->checkSoon();
  watch.reset();
  // The one look counted was made inside checkSoon() itself; this waits 300 ms beyond the time the
  // second was due.
  VorellTest::runEventsFor(static_cast<int>(FullScreenWatch::secondCheckSeconds * 1000) + 300);

  EXPECT_EQ(scene.looks, 1);
}

}  // namespace
