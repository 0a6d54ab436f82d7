#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/HoverTip.h"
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
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace Vorell;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  return VorellTest::waitUntil(condition, milliseconds);
}

// A window of another X client: a video player's full-screen window, an ordinary window of a
// program in use behind it, or a program's window that the window manager makes the active one.
class OtherClientWindow {
public:
  enum class Kind { fullScreen, behind, active };

  explicit OtherClientWindow(Kind kind, std::optional<QRect> place = std::nullopt)
      : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(connection_);
    QRect area = kind == Kind::fullScreen ? QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels)
                                          : QRect(40, screen->height_in_pixels - 260, 320, 200);
    if (place) area = *place;
    const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Takes the keyboard when the window manager gives it (the input hint).
    const std::uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
    // Where it asks to be, not where the window manager would rather put it.
    const std::uint32_t sizeHints[18] = {1 | 4, 0, 0, 0, 0};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, sizeHints);
    if (kind == Kind::fullScreen) {
      const xcb_atom_t state = VorellTest::atomNamed(connection_, "_NET_WM_STATE");
      const xcb_atom_t fullScreen = VorellTest::atomNamed(connection_, "_NET_WM_STATE_FULLSCREEN");
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, state, XCB_ATOM_ATOM, 32, 1, &fullScreen);
    } else if (kind == Kind::behind) {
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

  // Whether the window manager names this window the active one.
  bool isActive() const {
    const xcb_atom_t active = VorellTest::atomNamed(connection_, "_NET_ACTIVE_WINDOW");
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool named = reply != nullptr && xcb_get_property_value_length(reply) == 4 &&
                       *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == window_;
    std::free(reply);
    return named;
  }

  // Asks the window manager to put the window in full screen or take it out, as a video
  // player does when it stays the active window.
  void askFullScreen(bool fullScreen) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = VorellTest::atomNamed(connection_, "_NET_WM_STATE");
    message.data.data32[0] = fullScreen ? 1 : 0;
    message.data.data32[1] = VorellTest::atomNamed(connection_, "_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 1;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  // The presses of a pointer button the window has received so far.
  int presses() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & ~0x80) == XCB_BUTTON_PRESS) ++presses_;
      std::free(event);
    }
    return presses_;
  }

private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_window_t window_;
  int presses_ = 0;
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
    // The welcome, which would keep the bar away, has been seen.
    settings.setWelcomeReached(-1);
    delegate = std::make_unique<AppDelegate>(settings);
    delegate->finishLaunching();
  }
};

TEST(LauncherOnDisplayTest, AppearsUnderTheTopAndADragStoresItsCorner) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown(); }));
  VorellTest::settle();
  const QRect shown = bar.panel()->frameGeometry();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint handle = bar.puck()->mapToGlobal(bar.puck()->rect().center());

  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x()), QString::number(handle.y())});
  VorellTest::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; step <= 10; ++step) {
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x() - 20 * step),
                         QString::number(handle.y() + 30 * step)});
    VorellTest::eventsServed();
  }
  VorellTest::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  const bool moved = waitFor([&] { return bar.panel()->pos() == shown.topLeft() + QPoint(-200, 300); });
  VorellTest::settle();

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
  VorellTest::settle();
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

// A program that is already the active window goes full screen and comes back: the bar steps
// aside and returns although no other window became active meanwhile.
TEST(LauncherOnDisplayTest, TheActiveWindowGoingFullScreenAndBackMovesTheBarAsideAndBack) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown() && !bar.isFolding(); }));
  OtherClientWindow player(OtherClientWindow::Kind::active);
  ASSERT_TRUE(waitFor([&] { return player.isManaged() && player.isActive(); }));

  // Twice: the second time long after the window became active, when nothing but the window's
  // own state tells of the change.
  std::vector<bool> aside, back;
  for (int round = 0; round < 2; ++round) {
    player.askFullScreen(true);
    aside.push_back(waitFor([&] { return bar.isAside() && !bar.isFolding(); }, 8000));
    player.askFullScreen(false);
    back.push_back(waitFor([&] { return !bar.isAside() && !bar.isFolding(); }, 8000));
  }
  const bool stillActive = player.isActive();

  EXPECT_EQ(aside, std::vector<bool>({true, true}));
  EXPECT_EQ(back, std::vector<bool>({true, true}));
  EXPECT_TRUE(stillActive);
  EXPECT_FALSE(bar.isCompact());
}

// A window of ours that the window manager moves under the bar, with the keyboard, sends the
// bar aside; moved away again, the bar comes back.
TEST(LauncherOnDisplayTest, OurActiveWindowMovedUnderTheBarSendsItAside) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown() && !bar.isFolding(); }));
  VorellTest::settle();
  QWidget window;
  window.setObjectName(QStringLiteral("ownTestWindow"));
  window.setWindowTitle(QStringLiteral("Vorell test window"));
  window.setGeometry(200, 500, 640, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(
      waitFor([&] { return VorellTest::isFramed(window) && QGuiApplication::focusWindow() == window.windowHandle(); }));
  const bool asideBefore = bar.isAside();
  const QRect barFrame = bar.panel()->frameGeometry();
  const QString id = QString::number(window.winId());

  VorellTest::xdotool({QStringLiteral("windowmove"), id, QString::number(barFrame.center().x() - 320),
                       QString::number(barFrame.top() + 20)});
  const bool aside = waitFor([&] { return bar.isAside() && !bar.isFolding(); }, 8000);
  VorellTest::xdotool({QStringLiteral("windowmove"), id, QStringLiteral("200"), QStringLiteral("500")});
  const bool back = waitFor([&] { return !bar.isAside() && !bar.isFolding(); }, 8000);

  EXPECT_FALSE(asideBefore);
  EXPECT_TRUE(aside) << "window at " << window.frameGeometry().x() << "," << window.frameGeometry().y();
  EXPECT_TRUE(back);
}

// The folded bar's window is the handle's size, so a click where the open bar stood reaches the
// window under it.
TEST(LauncherOnDisplayTest, AFoldShrinksTheWindowAndClicksGoThroughWhereTheBarWas) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown() && !bar.isFolding() && VorellTest::isFramed(*bar.panel()); }));
  VorellTest::settle();
  const QRect open = *VorellTest::serverFrame(*bar.panel());
  OtherClientWindow below(OtherClientWindow::Kind::behind, QRect(open.center().x(), open.top(), 300, 200));
  ASSERT_TRUE(waitFor([&] { return below.isManaged(); }));
  const QPoint handle = bar.puck()->mapToGlobal(bar.puck()->rect().center());
  const VorellTest::PainterComplaints complaints;

  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x()), QString::number(handle.y())});
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  const bool folded = waitFor([&] {
    const auto frame = VorellTest::serverFrame(*bar.panel());
    return bar.isCompact() && !bar.isFolding() && frame && frame->width() < open.width() / 2;
  });
  const QRect shut = VorellTest::serverFrame(*bar.panel()).value_or(QRect());
  const QPoint whereTheBarWas(open.right() - 20, open.center().y());
  VorellTest::xdotool(
      {QStringLiteral("mousemove"), QString::number(whereTheBarWas.x()), QString::number(whereTheBarWas.y())});
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  const bool reached = waitFor([&] { return below.presses() > 0; });
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x()), QString::number(handle.y())});
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  const bool unfolded = waitFor([&] { return !bar.isCompact() && !bar.isFolding(); });

  EXPECT_TRUE(folded) << "open " << open.width() << "x" << open.height() << ", folded " << shut.width() << "x"
                      << shut.height();
  EXPECT_EQ(shut.topLeft(), open.topLeft());
  EXPECT_TRUE(reached);
  EXPECT_TRUE(unfolded);
  // Every frame of the fold and the unfold drew all of the bar's pieces.
  EXPECT_EQ(complaints.count(), 0);
}

// Switching the words under the buttons off and on again through the handle's menu gives the bar
// back its first width and places, and no piece ever overlaps the next.
TEST(LauncherOnDisplayTest, WordsOffAndOnAgainLeaveTheBarAsItWas) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown() && !bar.isFolding() && VorellTest::isFramed(*bar.panel()); }));
  VorellTest::settle();
  const auto pieces = [&] {
    std::vector<QRect> frames;
    for (QWidget* view : bar.arrangedViews()) frames.push_back(QRect(view->mapToGlobal(QPoint()), view->size()));
    return frames;
  };
  const auto overlaps = [](const std::vector<QRect>& frames) {
    for (std::size_t index = 1; index < frames.size(); ++index) {
      if (frames[index].left() < frames[index - 1].right() + 1) return true;
    }
    return false;
  };
  const QRect before = *VorellTest::serverFrame(*bar.panel());
  const std::vector<QRect> piecesBefore = pieces();
  const auto tipShows = [] { return HoverTip::shared().panel() && HoverTip::shared().panel()->isVisible(); };
  bool tipOverMenu = false;
  const auto chooseWords = [&](bool restsFirst) {
    const QPoint handle = bar.puck()->mapToGlobal(bar.puck()->rect().center());
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x() + 1), QString::number(handle.y())});
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(handle.x()), QString::number(handle.y())});
    // The handle's tip comes up first, as under a hand that rests before it right-clicks.
    if (restsFirst) waitFor(tipShows);
    VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("3")});
    QMenu* menu = nullptr;
    waitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->isVisible();
    });
    if (menu == nullptr) return false;
    tipOverMenu = tipOverMenu || tipShows();
    QAction* words = menu->findChild<QAction*>(QStringLiteral("launcherMenu.words"));
    if (words == nullptr) return false;
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(words).center());
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y())});
    VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    return waitFor([] { return QApplication::activePopupWidget() == nullptr; });
  };

  const bool offChosen = chooseWords(true);
  waitFor([&] { return !fixture.settings.launcherShowsLabels() && VorellTest::isFramed(*bar.panel()); });
  VorellTest::settle();
  const std::vector<QRect> piecesWithout = pieces();
  const bool onChosen = chooseWords(false);
  waitFor([&] { return fixture.settings.launcherShowsLabels() && VorellTest::isFramed(*bar.panel()); });
  VorellTest::settle();
  const QRect after = *VorellTest::serverFrame(*bar.panel());

  ASSERT_TRUE(offChosen);
  ASSERT_TRUE(onChosen);
  EXPECT_FALSE(tipOverMenu);
  EXPECT_FALSE(overlaps(piecesBefore));
  EXPECT_FALSE(overlaps(piecesWithout));
  EXPECT_FALSE(overlaps(pieces()));
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(pieces(), piecesBefore);
}

}  // namespace

// Another client (a pager, say) reads that the bar is on every virtual desktop.
TEST(LauncherOnDisplayTest, StaysOnEveryDesktop) {
  LauncherFixture fixture;
  LauncherBar& bar = fixture.delegate->launcher();
  ASSERT_TRUE(waitFor([&] { return bar.isShown(); }));
  VorellTest::settle();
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
