/*
 * Runs a real ScreenSource against a live X display, paints windows of known colours over one
 * fixed area, and checks the pixels, times and counts of the frames that come back. The source
 * calls the handlers of a collector, which stores what it gets under a lock and wakes the test
 * waiting on it. A wait for a frame looks only at frames that arrive after the wait begins, so the
 * order of painting, moving the pointer and waiting decides what each test proves. Sources are
 * stopped before the results are judged.
 */
#include "VorellPlatform/Recording/ScreenSource.h"

#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/ColourWindow.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::ScreenSource;
using VorellPlatform::X11Display;
using VorellTest::ColourWindow;

namespace {

constexpr std::uint32_t green = 0x00ff00, blue = 0x0000ff, red = 0xff0000, white = 0xffffff;
// In root coordinates; the screen has to reach at least 500 by 420 for the area to lie on it.
const QRect area(300, 300, 200, 120);

// What a source hands over, gathered as the recorder's worker would take it.
class Received {
public:
  // Frames are kept, holding their places, only when asked.
  explicit Received(bool keepsFrames = false) : keepsFrames_(keepsFrames) {}

  // The handler holds a bare pointer to this object, so the object must outlive the source. The
  // tests declare it before the source, which is therefore destroyed first.
  ScreenSource::FrameHandler frames() {
    return [this](ScreenSource::Frame frame) {
      std::lock_guard guard(lock_);
      ++count_;
      // Only the picture and its facts are copied, so the frame itself goes when the handler
      // returns unless it is kept below. Copies of a QImage share pixels and cache key, which lets
      // a test tell that two frames carry the same picture.
      seen_.push_back(Seen{frame.image, frame.hostSeconds, frame.complete});
      if (seen_.size() > 64) seen_.erase(seen_.begin());
      if (keepsFrames_) kept_.push_back(std::move(frame));
      changed_.notify_all();
    };
  }
  ScreenSource::FailureHandler failures() {
    return [this](const std::string& reason) {
      std::lock_guard guard(lock_);
      failure_ = reason;
      ++failures_;
      changed_.notify_all();
    };
  }

  struct Seen {
    QImage image;
    double hostSeconds;
    bool complete;
  };

  // The first frame from now on that passes the test; none after a few seconds.
  std::optional<Seen> next(const std::function<bool(const Seen&)>& wanted) {
    std::unique_lock guard(lock_);
    // Frames already received don't count: the search starts at the running total, not at the
    // oldest frame stored.
    std::size_t from = count_;
    std::optional<Seen> found;
    // The position is captured by reference and survives each wake-up, so a frame is put to the
    // test once, even when several arrive between two wake-ups.
    changed_.wait_for(guard, std::chrono::seconds(5), [&] {
      for (; from < count_; ++from) {
        // Turns a running number into a place in the trimmed list. With 70 received, 64 stored and
        // from at 68, the place is 64 - 2 = 62, the last but one. This holds while the waiter is
        // no more than 64 frames behind.
        const auto& seen = seen_[seen_.size() - (count_ - from)];
        if (wanted(seen)) {
          found = seen;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // Counts from the first frame ever received, idle ones included, and so returns at once if
  // enough have already come.
  bool waitForCount(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return count_ >= count; });
  }
  std::optional<std::string> waitForFailure() {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(5), [&] { return failure_.has_value(); });
    return failure_;
  }
  std::size_t count() {
    std::lock_guard guard(lock_);
    return count_;
  }
  int failureCount() {
    std::lock_guard guard(lock_);
    return failures_;
  }
  // Destroying the kept frames gives back their places. Keeping is switched off under the same
  // lock, or the frames that follow would fill the places again.
  void letGo() {
    std::lock_guard guard(lock_);
    kept_.clear();
    keepsFrames_ = false;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool keepsFrames_;
  std::size_t count_ = 0;
  std::vector<Seen> seen_;
  std::vector<ScreenSource::Frame> kept_;
  std::optional<std::string> failure_;
  int failures_ = 0;
};

// How many pixels of the picture are not the colour.
int pixelsNot(const QImage& picture, std::uint32_t rgb) {
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y) {
    // The mask drops the alpha byte, as the colours are given without one; each comparison adds 0
    // or 1.
    for (int x = 0; x < picture.width(); ++x) wrong += (picture.pixel(x, y) & 0xffffff) != rgb;
  }
  return wrong;
}

class ScreenSourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    display = X11Display::open();
    // A skip in SetUp also keeps the test body from running, so the tests can use the display
    // without checking it.
    if (!display) GTEST_SKIP() << "no X display";
  }

  std::unique_ptr<ScreenSource> started(Received& received, ScreenSource::Settings settings) {
    auto result = ScreenSource::start(display, settings, received.frames(), received.failures());
    if (auto* reason = std::get_if<std::string>(&result)) {
      // Marks the test as failed but does not end it; the null returned makes the caller's
      // ASSERT_TRUE do that.
      ADD_FAILURE() << "the source did not start: " << *reason;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ScreenSource>>(result));
  }

  static ScreenSource::Settings settingsFor(const QRect& pixels, PixelSize output, bool pointer = false) {
    return ScreenSource::Settings{pixels, output, 30, pointer};
  }

  // Moves the pointer through another client, as the user's hand would.
  void pointTo(const QPoint& place) {
    auto* connection = display->connection();
    // With no source window and the root as destination, the place is absolute on the screen, not
    // relative to where the pointer is.
    xcb_warp_pointer(connection, XCB_NONE, display->root(), 0, 0, 0, 0, static_cast<std::int16_t>(place.x()),
                     static_cast<std::int16_t>(place.y()));
    display->sync();
  }

  std::shared_ptr<X11Display> display;
};

TEST_F(ScreenSourceTest, HandsOnTheAreaWhenItChangesAndIdleFramesWhileItDoesNot) {
  ColourWindow window(area, green);
  Received received;
  const double before = VorellPlatform::hostSeconds();
  auto source = started(received, settingsFor(area, PixelSize{200, 120}));
  ASSERT_TRUE(source);

  const auto first = received.next([](const auto& seen) { return seen.complete; });
  // Waiting for an idle frame shows that the green picture has been dealt with, so the next
  // complete frame can be put down to the repaint.
  const auto idle = received.next([](const auto& seen) { return !seen.complete; });
  window.setColour(blue);
  const auto changed = received.next([](const auto& seen) { return seen.complete; });
  const double after = VorellPlatform::hostSeconds();
  source->stop();

  ASSERT_TRUE(first && idle && changed);
  EXPECT_EQ(first->image.size(), QSize(200, 120));
  EXPECT_EQ(pixelsNot(first->image, green), 0);
  EXPECT_EQ(idle->image.cacheKey(), first->image.cacheKey()) << "an idle frame carries the picture last handed on";
  EXPECT_EQ(pixelsNot(changed->image, blue), 0);
  EXPECT_LT(before, first->hostSeconds);
  EXPECT_LT(first->hostSeconds, idle->hostSeconds);
  EXPECT_LT(idle->hostSeconds, changed->hostSeconds);
  EXPECT_LT(changed->hostSeconds, after);
}

TEST_F(ScreenSourceTest, ScalesTheAreaToTheOutputSize) {
  ColourWindow left(QRect(area.x(), area.y(), 100, 120), red);
  ColourWindow right(QRect(area.x() + 100, area.y(), 100, 120), white);
  Received received;
  auto source = started(received, settingsFor(area, PixelSize{100, 60}));
  ASSERT_TRUE(source);

  const auto frame = received.next([](const auto& seen) { return seen.complete; });
  source->stop();

  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->image.size(), QSize(100, 60));
  // Halving the width puts the seam between the colours at column 50. Columns 48 to 51 are left
  // out, since scaling may mix red and white there.
  EXPECT_EQ(pixelsNot(frame->image.copy(0, 0, 48, 60), red), 0);
  EXPECT_EQ(pixelsNot(frame->image.copy(52, 0, 48, 60), white), 0);
}

TEST_F(ScreenSourceTest, DrawsThePointerInOnlyWhenAsked) {
  ColourWindow window(area, green);
  // The output has the area's size, so this place is also 60,40 in the frame.
  pointTo(area.topLeft() + QPoint(60, 40));
  Received withPointer, without;

  auto source = started(withPointer, settingsFor(area, PixelSize{200, 120}, true));
  ASSERT_TRUE(source);
  const auto drawn = withPointer.next([](const auto& seen) { return seen.complete; });
  source->stop();
  source = started(without, settingsFor(area, PixelSize{200, 120}, false));
  ASSERT_TRUE(source);
  const auto plain = without.next([](const auto& seen) { return seen.complete; });
  source->stop();

  ASSERT_TRUE(drawn && plain);
  EXPECT_GT(pixelsNot(drawn->image.copy(40, 20, 40, 40), green), 20) << "the pointer stands at 60,40";
  EXPECT_EQ(pixelsNot(drawn->image.copy(120, 0, 80, 120), green), 0) << "and nowhere else";
  EXPECT_EQ(pixelsNot(plain->image, green), 0);
}

// The collector keeps each frame, so no place comes free until the test lets go. The count must
// then stand still while the skipped count grows, and move again after the release.
TEST_F(ScreenSourceTest, ReadsNothingWhileEightFramesAreInFlight) {
  ColourWindow window(area, green);
  Received received(true);
  auto source = started(received, settingsFor(area, PixelSize{200, 120}));
  ASSERT_TRUE(source);

  ASSERT_TRUE(received.waitForCount(ScreenSource::framesInFlight));
  const auto skippedBefore = source->skippedCount();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polled, because a skipped frame calls no handler and so wakes nobody. Three more skips show
  // that the source kept coming round while full; the deadline ends the loop if it doesn't.
  while (source->skippedCount() < skippedBefore + 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Taken before the release, as frames may arrive right after it.
  const auto whileFull = received.count();
  received.letGo();
  const bool goesOn = received.waitForCount(whileFull + 1);
  source->stop();

  EXPECT_EQ(whileFull, static_cast<std::size_t>(ScreenSource::framesInFlight));
  EXPECT_GE(source->skippedCount(), skippedBefore + 3);
  EXPECT_TRUE(goesOn);
}

// The program's own panels cannot be passed over by a read of the screen: a panel that comes
// over the area is filled with what lay under it, also when the screen under it changes later
// and the pointer passes over it; one there from the first frame stays as read.
TEST_F(ScreenSourceTest, LeavesOutPanelsThatCameOverTheArea) {
  ColourWindow window(area, green);
  const QRect early(area.x(), area.y(), 40, 30);
  const QRect late(area.x() + 100, area.y() + 50, 60, 40);
  ColourWindow panelThere(early, red);
  Received received;
  auto source = started(received, settingsFor(area, PixelSize{200, 120}, true));
  ASSERT_TRUE(source);
  source->setLeftOut(QRegion(early));
  // A frame must be taken before the second panel appears, for it holds the green that later fills
  // that panel's place.
  ASSERT_TRUE(received.next([](const auto& seen) { return seen.complete; }));

  // The region is named before its window is shown; the other way round, a frame read in between
  // could hold the red panel.
  source->setLeftOut(QRegion(early) | QRegion(late));
  ColourWindow panel(late, red);
  // Near the panel's lower right corner: the pointer's picture reaches up and left of it.
  pointTo(late.topLeft() + QPoint(56, 37));
  const auto covered = received.next([](const auto& seen) { return seen.complete; });
  window.setColour(blue);
  const auto changedElsewhere =
      received.next([](const auto& seen) { return seen.complete && (seen.image.pixel(190, 110) & 0xffffff) == blue; });
  source->stop();

  ASSERT_TRUE(covered && changedElsewhere);
  const QRect lateInArea = late.translated(-area.topLeft());
  const QRect earlyInArea = early.translated(-area.topLeft());
  for (const auto* frame : {&*covered, &*changedElsewhere}) {
    // The pointer is drawn over the filled part, as it stands over the panel.
    const QRect besidePointer(lateInArea.x(), lateInArea.y(), lateInArea.width(), 18);
    EXPECT_EQ(pixelsNot(frame->image.copy(besidePointer), green), 0) << "the panel that came later is left out";
    EXPECT_EQ(pixelsNot(frame->image.copy(earlyInArea), red), 0) << "nothing has shown what lies under this one";
  }
  const QImage over = changedElsewhere->image.copy(lateInArea);
  int pointer = 0;
  for (int y = 0; y < over.height(); ++y) {
    for (int x = 0; x < over.width(); ++x) {
      const auto rgb = over.pixel(x, y) & 0xffffff;
      // Green is the fill and red would be the panel itself, so neither may count as the pointer.
      pointer += rgb != green && rgb != red;
    }
  }
  EXPECT_GT(pointer, 0) << "the pointer is drawn over the filled part";
}

struct BeneathCase {
  const char* name;
  PixelSize output;
};

class PanelsBeneathTest : public ScreenSourceTest, public ::testing::WithParamInterface<BeneathCase> {};

// A panel there before the first frame, whose window is known when the source starts, shows
// what the window under it shows at each frame from the first on, whatever the size of the
// video: nothing of it is in any frame.
TEST_P(PanelsBeneathTest, APanelShowsTheWindowUnderItAtEachFrame) {
  const BeneathCase& row = GetParam();
  ColourWindow under(area, green);
  const QRect panelPlace(area.x() + 20, area.y() + 10, 60, 40);
  ColourWindow panel(panelPlace, red);
  Received received;
  ScreenSource::Settings settings = settingsFor(area, row.output);
  settings.leftOut = QRegion(panelPlace);
  // The region alone says where the panel is; the window's id is given as well, before the start,
  // so that it is known for the first frame.
  settings.leftOutWindows = {panel.id()};
  auto source = started(received, settings);
  ASSERT_TRUE(source);

  // Takes a frame of either kind, since no frame at all may show the panel.
  const auto first = received.next([](const auto&) { return true; });
  under.setColour(blue);
  // Read after the repaint, so that a frame timed before it, which may still be green, is passed
  // over.
  const double changed = VorellPlatform::hostSeconds();
  const auto later = received.next([&](const auto& seen) { return seen.hostSeconds > changed && seen.complete; });
  source->stop();

  ASSERT_TRUE(first && later);
  EXPECT_EQ(first->image.size(), QSize(row.output.width, row.output.height));
  // With the panel gone the area is one colour, so scaling has nothing to mix and the whole frame
  // can be compared, edges included.
  EXPECT_EQ(pixelsNot(first->image, green), 0) << "the panel's pixels are in the frame";
  EXPECT_EQ(pixelsNot(later->image, blue), 0) << "under the panel the frame holds what was there before";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelsBeneathTest,
                         ::testing::Values(BeneathCase{"areaSize", PixelSize{200, 120}},
                                           BeneathCase{"scaledDown", PixelSize{100, 60}}),
                         VorellTest::CaseName());

TEST_F(ScreenSourceTest, TellsOnceWhenTheXServerDropsItsConnection) {
  // A window of the source's own connection, by which another client can have it thrown out.
  const auto window = xcb_generate_id(display->connection());
  xcb_create_window(display->connection(), XCB_COPY_FROM_PARENT, window, display->root(), 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  // The server must know the window before another client names it.
  display->sync();
  Received received;
  auto source = started(received, settingsFor(area, PixelSize{200, 120}));
  ASSERT_TRUE(source);
  ASSERT_TRUE(received.waitForCount(1));

  auto other = X11Display::open();
  ASSERT_TRUE(other);
  // Killing by a window's id closes the connection of the client that made it, which is the one
  // the source uses. That is why a second display is opened to send it.
  xcb_kill_client(other->connection(), window);
  other->sync();
  const auto reason = received.waitForFailure();
  source->stop();

  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, "the connection to the X server was closed");
  // Counted after the stop, so a second report made while stopping would show up too.
  EXPECT_EQ(received.failureCount(), 1);
}

TEST_F(ScreenSourceTest, RefusesAnAreaOffTheScreen) {
  const auto* screen = display->screen();
  Received received;

  // Half of the area hangs over the right edge: on a screen 1920 wide it would run from 1870 to
  // 1969. The source is started directly because the fixture's helper would record the expected
  // refusal as a failure.
  auto result = ScreenSource::start(display, settingsFor(QRect(screen->width_in_pixels - 50, 0, 100, 100), {100, 100}),
                                    received.frames(), received.failures());

  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "the area lies outside the screen");
}

}  // namespace
