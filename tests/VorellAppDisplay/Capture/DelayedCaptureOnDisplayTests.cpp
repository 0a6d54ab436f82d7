/*
 * Runs a delayed capture on a real X display, from the count to the saved file. The test starts
 * the count, opens a red menu from a second X connection, waits for the overlay, closes the menu
 * and then clicks where it stood. The saved picture must have the menu's size and colour, which it
 * can only have if the overlay works from the frozen screen. What is seen along the way is kept in
 * booleans and checked at the end.
 */
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/CountdownBadge.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QElapsedTimer>
#include <QImage>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace Vorell;

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds = 8000) {
  return VorellTest::waitUntil(condition, milliseconds);
}

// A pop-up menu of another X client: an unmanaged window of the menu type, solid red.
class OtherProgramsMenu {
public:
  static constexpr int x = 400, y = 300, width = 180, height = 240;

  OtherProgramsMenu() : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // The values follow the order of the mask bits, back pixel before override redirect: red, then
    // 1 so that the window manager neither moves nor decorates the window.
    const std::uint32_t values[] = {0xFF0000, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    const xcb_atom_t type = VorellTest::atomNamed(connection_, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t popup = VorellTest::atomNamed(connection_, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &popup);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  // Closing the connection makes the server destroy the window, so no separate destroy call is
  // needed.
  ~OtherProgramsMenu() { xcb_disconnect(connection_); }

private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

TEST(DelayedCaptureOnDisplayTest, AMenuOpenedDuringTheCountIsChosenFromTheFrozenScreen) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  settings.setCaptureDelay(3);
  settings.setAutoCopyToClipboard(false);
  settings.setAfterCapture(AfterCapture::nothing);
  settings.setDetectsWindowParts(false);
  settings.setShowsMagnifier(false);
  CaptureStore store(folder.path() / "captures");
  HotkeyCenter hotkeys;
  auto coordinator = CaptureCoordinator::live(settings, store, hotkeys);

  coordinator->captureAfterDelay();
  // Read before any wait, so the badge has to exist as soon as the call returns.
  const bool counting = coordinator->countdownBadge() != nullptr;
  std::unique_ptr<OtherProgramsMenu> menu;
  VorellTest::settle();
  menu = std::make_unique<OtherProgramsMenu>();
  const bool overlayOpened = waitFor([&] { return coordinator->overlay()->isOpen(); });
  // The menu goes away after the freeze; the frozen picture still holds it.
  menu.reset();
  VorellTest::settle();
  const int middleX = OtherProgramsMenu::x + OtherProgramsMenu::width / 2;
  const int middleY = OtherProgramsMenu::y + OtherProgramsMenu::height / 2;
  VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(middleX), QString::number(middleY)});
  VorellTest::settle();
  VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
  // The folder's existence comes first: with an error code, is_empty answers false for a missing
  // folder, which would count as filled.
  const bool written = waitFor([&] {
    std::error_code error;
    return std::filesystem::exists(store.folder, error) && !std::filesystem::is_empty(store.folder, error) &&
           !coordinator->isBusy();
  });

  EXPECT_TRUE(counting);
  EXPECT_TRUE(overlayOpened);
  ASSERT_TRUE(written);
  const auto file = std::filesystem::directory_iterator(store.folder)->path();
  const QImage picture(QString::fromStdString(file.string()));
  EXPECT_EQ(picture.size(), QSize(OtherProgramsMenu::width, OtherProgramsMenu::height));
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  // Pure red passes with room to spare; a white pixel fails on green and a black one on red.
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
}

}  // namespace
