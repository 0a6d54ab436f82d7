/*
 * Compares the lists of displays and windows read from a live X server with what the server and Qt
 * report directly. The fixture opens its own X connection and skips the test when there is none.
 * The window tests put real windows on the screen through X11TestWindows, take one snapshot of the
 * list and find their own entries by id, since windows of the session may be listed as well.
 * Stacking is judged by position in the list, front first.
 */
#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Windows.h"
#include "tests/Support/GeometryPrinting.h"
#include "tests/VorellPlatform/Capture/X11TestWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>

using namespace Vorell;
using VorellPlatform::X11Display;
using VorellTest::X11TestWindows;

namespace {

class WindowListTest : public ::testing::Test {
protected:
  void SetUp() override {
    display = X11Display::open();
    if (!display) GTEST_SKIP() << "no X display";
  }

  // A smaller index means nearer the front, so comparing two indexes compares stacking. An id that
  // is not listed gives nullopt, which the tests for left-out windows rely on.
  std::optional<std::size_t> indexOf(const std::vector<WindowSnapshot>& list, std::uint32_t id) {
    auto found = std::find_if(list.begin(), list.end(), [id](const WindowSnapshot& entry) { return entry.id == id; });
    if (found == list.end()) return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
  }

  std::shared_ptr<X11Display> display;
};

TEST_F(WindowListTest, DisplaysAreListedWithTheRootsSize) {
  const auto displays = VorellPlatform::currentDisplays();

  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(displays.front().frame.topLeft(), QPointF(0, 0));
  const auto* screen = display->screen();
  const auto pixels = displays.front().pixelSize(displays.front().frame);
  // At most the root's size, not equal to it: with several monitors the root spans them all, while
  // one display covers only its part.
  EXPECT_LE(pixels.width, screen->width_in_pixels);
  EXPECT_LE(pixels.height, screen->height_in_pixels);
  EXPECT_GT(pixels.width, 0);
}

TEST_F(WindowListTest, QtScreensAndThePointerSpeakTheSameSpace) {
  auto* screen = QGuiApplication::primaryScreen();
  // Under another platform plugin Qt's screens do not describe the X display, so there would be
  // nothing to compare.
  if (!screen || QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "Qt is not on X";
  const auto displays = VorellPlatform::currentDisplays();
  ASSERT_FALSE(displays.empty());

  EXPECT_EQ(VorellPlatform::screenDisplayID(*screen), displays.front().id);
  const auto fromScreen = VorellPlatform::displayFromScreen(*screen);
  ASSERT_TRUE(fromScreen);
  EXPECT_EQ(fromScreen->frame, QRectF(screen->geometry()));
  EXPECT_EQ(fromScreen->scale, screen->devicePixelRatio());
  EXPECT_EQ(VorellPlatform::pointerLocation(), QPointF(QCursor::pos(screen)));
}

TEST_F(WindowListTest, ManagedWindowsComeFrontToBackWithTheirFacts) {
  // Window managers that follow the EWMH convention set this property on the root. Without one,
  // waitUntilManaged would run out of time and the test would fail instead of being skipped.
  if (VorellPlatform::X11Windows::windows(*display, display->root(), "_NET_SUPPORTING_WM_CHECK").empty()) {
    GTEST_SKIP() << "no window manager runs";
  }
  X11TestWindows windows(display);
  const auto back = windows.create(QRect(200, 200, 300, 200), 0x336699, false);
  // Just the back window names its process; the front one goes without, and its owner must then
  // read 0.
  windows.setCardinal(back, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()));
  windows.map(back);
  // Waiting before the second window is made keeps the order of mapping, and so the expected
  // stacking, independent of the window manager's speed.
  ASSERT_TRUE(windows.waitUntilManaged(back));
  const auto front = windows.create(QRect(260, 240, 300, 200), 0x993366, false);
  // Opacity runs from 0 to 0xffffffff, so 0x80000000 is very nearly one half.
  windows.setCardinal(front, "_NET_WM_WINDOW_OPACITY", 0x80000000u);
  windows.map(front);
  ASSERT_TRUE(windows.waitUntilManaged(front));
  const auto menu = windows.create(QRect(10, 10, 120, 200), 0xeeeeee, true);
  windows.setAtom(menu, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_POPUP_MENU");
  windows.map(menu);
  // A window manager does not restack override-redirect windows, so the test itself brings the
  // menu to the top.
  windows.raise(menu);

  const auto list = VorellPlatform::currentWindowSnapshots();

  const auto backIndex = indexOf(list, back), frontIndex = indexOf(list, front), menuIndex = indexOf(list, menu);
  ASSERT_TRUE(backIndex && frontIndex && menuIndex);
  EXPECT_LT(*frontIndex, *backIndex);
  EXPECT_LT(*menuIndex, *frontIndex);

  const auto& backEntry = list[*backIndex];
  EXPECT_EQ(backEntry.ownerPID, getpid());
  EXPECT_EQ(backEntry.layer, 0);
  EXPECT_EQ(backEntry.alpha, 1.0);
  const auto client = windows.rootArea(back);
  const auto extents = windows.frameExtents(back);
  ASSERT_TRUE(client && extents.size() == 4);
  // The extents come as left, right, top, bottom, while adjusted() takes left, top, right, bottom,
  // hence the indexes 0, 2, 1, 3. With extents 1, 1, 24, 1 a 300x200 client gives a 302x225 frame.
  EXPECT_EQ(backEntry.frame, QRectF(client->adjusted(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                                                     static_cast<int>(extents[1]), static_cast<int>(extents[3]))));
  EXPECT_GT(backEntry.frame.height(), 200) << "the window manager's title bar belongs to the frame";

  EXPECT_EQ(list[*frontIndex].ownerPID, 0);
  EXPECT_NEAR(list[*frontIndex].alpha, 0.5, 0.001);
  EXPECT_EQ(list[*menuIndex].layer, 101);
  EXPECT_EQ(list[*menuIndex].frame, QRectF(10, 10, 120, 200));
}

TEST_F(WindowListTest, UnmappedAndDesktopWindowsAreLeftOut) {
  X11TestWindows windows(display);
  // Never mapped, whereas the desktop window is, so each of the two can be left out only for its
  // own reason: not being shown, or its type.
  const auto hidden = windows.create(QRect(0, 0, 100, 100), 0, true);
  const auto desktop = windows.create(QRect(0, 0, 100, 100), 0, true);
  windows.setAtom(desktop, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
  windows.map(desktop);

  const auto list = VorellPlatform::currentWindowSnapshots();

  EXPECT_FALSE(indexOf(list, hidden));
  EXPECT_FALSE(indexOf(list, desktop));
}

}  // namespace
