#pragma once

#include "tests/Support/X11TestClient.h"

#include "VorellCore/Keys/KeyCombo.h"
#include "VorellPlatform/Keys/KeyPositions.h"
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace VorellTest {

// Where a stored combination sits on the test server's keyboard.
inline xcb_keycode_t x11KeycodeOf(const Vorell::KeyCombo& combo) {
  return VorellPlatform::KeyPositions::x11Keycode(combo.keyCode).value_or(0);
}
inline std::uint16_t x11MaskOf(const Vorell::KeyCombo& combo) {
  return VorellPlatform::KeyPositions::x11Modifiers(combo.modifiers);
}

// Types the combination as a user would: the physical modifier keys held (Ctrl for command,
// Super for control), the key pressed and released.
inline void typeCombination(X11TestClient& client, const Vorell::KeyCombo& combo) {
  using Modifiers = Vorell::KeyCombo::Modifiers;
  using namespace X11Keys;
  std::vector<xcb_keycode_t> held;
  if (combo.modifiers.contains(Modifiers::ctrl)) held.push_back(leftCtrl);
  if (combo.modifiers.contains(Modifiers::alt)) held.push_back(leftAlt);
  if (combo.modifiers.contains(Modifiers::shift)) held.push_back(leftShift);
  if (combo.modifiers.contains(Modifiers::super)) held.push_back(leftSuper);
  client.type(held, x11KeycodeOf(combo));
}

}  // namespace VorellTest

// The pointer and the screen as another X client has them: moves and presses through
// XTest as a user would, and reads back what the screen shows.
namespace VorellTest::X11TestPointer {

inline void moveTo(X11TestClient& client, int x, int y) {
  xcb_test_fake_input(client.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, client.root(),
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
  client.waitForServer();
}

// The first button, pressed or let go where the pointer is.
inline void press(X11TestClient& client) {
  xcb_test_fake_input(client.connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  client.waitForServer();
}
inline void release(X11TestClient& client) {
  xcb_test_fake_input(client.connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  client.waitForServer();
}

// The colour of one screen pixel as 0xRRGGBB (a 24-bit TrueColor screen); none when it cannot be read.
inline std::optional<std::uint32_t> screenPixel(X11TestClient& client, int x, int y) {
  xcb_connection_t* connection = client.connection();
  auto* reply =
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, client.root(),
                                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
                          nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::uint32_t> pixel;
  if (xcb_get_image_data_length(reply) >= 4) {
    const std::uint8_t* data = xcb_get_image_data(reply);
    pixel = (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[1]} << 8) | data[0];
  }
  std::free(reply);
  return pixel;
}

}  // namespace VorellTest::X11TestPointer
