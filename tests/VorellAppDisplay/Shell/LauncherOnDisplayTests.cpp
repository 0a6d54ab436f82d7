#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/Shell/FullScreenWatch.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Log/Log.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Vorell;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  return VorellTest::waitUntil(condition, milliseconds);
}

// A window of another X client: a video player's full-screen window, or an ordinary window of
// a program in use behind it.
class OtherClientWindow {
public:
  enum class Kind { fullScreen, behind };

  explicit OtherClientWindow(Kind kind) : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const QRect area = kind == Kind::fullScreen ? QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels)
                                                : QRect(40, screen->height_in_pixels - 260, 320, 200);
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    // Takes the keyboard when the window manager gives it (the input hint).
    const std::uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
    if (kind == Kind::fullScreen) {
      const xcb_atom_t state = VorellTest::atomNamed(connection_, "_NET_WM_STATE");
      const xcb_atom_t fullScreen = VorellTest::atomNamed(connection_, "_NET_WM_STATE_FULLSCREEN");
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, state, XCB_ATOM_ATOM, 32, 1, &fullScreen);
    } else {
      // Not made active when it appears (a user time of zero), so the next window is.
      const xcb_atom_t userTime = VorellTest::atomNamed(connection_, "_NET_WM_USER_TIME");
      const std::uint32_t never = 0;
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, userTime, XCB_ATOM_CARDINAL, 32, 1, &never);
    }
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~OtherClientWindow() { xcb_disconnect(connection_); }
  OtherClientWindow(const OtherClientWindow&) = delete;
  OtherClientWindow& operator=(const OtherClientWindow&) = delete;

  void close() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }

  // Whether the window manager has taken the window on (it gives every window it manages a
  // WM_STATE).
  bool isManaged() const {
    const xcb_atom_t state = VorellTest::atomNamed(connection_, "WM_STATE");
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window_, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
    const bool managed = reply != nullptr && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return managed;
  }

private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

struct LauncherFixture {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  std::unique_ptr<AppDelegate> delegate;

  LauncherFixture() {
    settings.setCapturesOwnWindows(false);
    settings.setDetectsWindowParts(false);
    settings.setCapturesFolder(folder.path() / "captures");
    settings.setShowsLauncher(true);
    delegate = std::make_unique<AppDelegate>(settings);
    delegate->finishLaunching();
  }
};

TEST(LauncherOnDisplayTest, AppearsUnderTheTopAndADragStoresItsCorner) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown(); }));
  VorellTest::serveEvents(300);
  const QRect shown = bar.panel()->frameGeometry();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint handle = bar.puck()->mapToGlobal(bar.puck()->rect().center());

  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x()), QString::number(handle.y())});
  VorellTest::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; step <= 10; ++step) {
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x() - 20 * step),
                         QString::number(handle.y() + 30 * step)});
    VorellTest::serveEvents(20);
  }
  VorellTest::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  const bool moved = waitFor([&] { return bar.panel()->pos() == shown.topLeft() + QPoint(-200, 300); });
  VorellTest::serveEvents(200);

  // The usual place: centred, 12 points under the top of the usable frame.
  EXPECT_NEAR(shown.center().x(), available.center().x(), 1);
  EXPECT_EQ(shown.top(), available.top() + static_cast<int>(LauncherPlacement::topMargin));
  EXPECT_TRUE(moved) << bar.panel()->pos().x() << "," << bar.panel()->pos().y();
  ASSERT_TRUE(fixture.settings.launcherCorner().has_value());
  const PlacementScreens space = currentPlacementScreens();
  EXPECT_EQ(space.fromPlacement(*fixture.settings.launcherCorner()).toPoint(), bar.panel()->pos());
  EXPECT_FALSE(fixture.settings.launcherIsFolded());
}

TEST(LauncherOnDisplayTest, TheCaptureButtonOpensTheSelection) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown(); }));
  VorellTest::serveEvents(300);
  GlassButton* capture = bar.buttonsByCommand().at(Command::capture);
  const QPoint centre = capture->mapToGlobal(capture->rect().center());
  auto& parts = dynamic_cast<AppParts&>(fixture.delegate->parts());

  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  const bool opened = waitFor([&] { return parts.coordinator().overlay() && parts.coordinator().overlay()->isOpen(); });
  const bool barAwayDuringCapture = !bar.isShown();
  if (opened) parts.coordinator().overlay()->endSelection(std::nullopt);
  const bool back = waitFor([&] { return bar.isShown(); });

  EXPECT_TRUE(opened);
  EXPECT_TRUE(barAwayDuringCapture);
  EXPECT_TRUE(back);
}

TEST(LauncherOnDisplayTest, AFullScreenWindowPutsTheBarAsideUntilItGoes) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown() && !bar.isFolding(); }));
  // A program in use behind the player: when the player goes, the window manager makes that
  // window the active one. (When nothing is left to make active, openbox keeps naming the closed
  // window active, and the watch, which looks when the active window changes and once more 0.8 s
  // later, misses a close that comes after that.)
  OtherClientWindow behind(OtherClientWindow::Kind::behind);
  ASSERT_TRUE(waitFor([&] { return behind.isManaged(); }));

  OtherClientWindow player(OtherClientWindow::Kind::fullScreen);
  const bool aside = waitFor([&] { return bar.isAside() && !bar.isFolding(); }, 8000);
  const bool compactWhileAside = bar.isCompact();
  player.close();
  const bool back = waitFor([&] { return !bar.isAside() && !bar.isFolding(); }, 8000);

  EXPECT_TRUE(aside);
  EXPECT_TRUE(compactWhileAside);
  EXPECT_TRUE(back);
  EXPECT_FALSE(bar.isCompact());
  EXPECT_FALSE(fixture.settings.launcherIsFolded());
}

}  // namespace

// Another client (a pager, say) reads that the bar is on every virtual desktop.
TEST(LauncherOnDisplayTest, StaysOnEveryDesktop) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown(); }));
  VorellTest::serveEvents(200);
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  const xcb_atom_t desktop = VorellTest::atomNamed(other, "_NET_WM_DESKTOP");

  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(other,
                             xcb_get_property(other, 0, static_cast<xcb_window_t>(bar.panel()->windowHandle()->winId()),
                                              desktop, XCB_ATOM_CARDINAL, 0, 1),
                             nullptr);
  const bool hasValue = reply != nullptr && xcb_get_property_value_length(reply) == 4;
  const std::uint32_t value = hasValue ? *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) : 0;
  std::free(reply);
  xcb_disconnect(other);

  ASSERT_TRUE(hasValue);
  EXPECT_EQ(value, 0xFFFFFFFFu);
}
