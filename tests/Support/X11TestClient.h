#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VorellTest {

// Keys and lock masks of an evdev keyboard, as the X server of the tests has them.
namespace X11Keys {
inline constexpr std::uint16_t capsLockMask = XCB_MOD_MASK_LOCK;
inline constexpr std::uint16_t numLockMask = XCB_MOD_MASK_2;
inline constexpr xcb_keycode_t leftCtrl = 37, leftAlt = 64, leftShift = 50, leftSuper = 133, capsLock = 66,
                               numLock = 77;
}  // namespace X11Keys

// Another X client: takes keys for itself, types as a user would and writes the root
// window's properties as a window manager does.
class X11TestClient {
public:
  X11TestClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~X11TestClient() { xcb_disconnect(connection_); }
  X11TestClient(const X11TestClient&) = delete;
  X11TestClient& operator=(const X11TestClient&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }

  bool grab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    auto cookie =
        xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
  }
  // Whether all four lock variants of the combination can be taken now; gives them back.
  bool canGrabEveryVariant(xcb_keycode_t keycode, std::uint16_t modifiers) {
    using namespace X11Keys;
    bool all = true;
    for (std::uint16_t lock :
         {std::uint16_t{0}, capsLockMask, numLockMask, std::uint16_t(capsLockMask | numLockMask)}) {
      if (grab(keycode, modifiers | lock)) {
        ungrab(keycode, modifiers | lock);
      } else {
        all = false;
      }
    }
    return all;
  }
  void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode, root_, modifiers);
    xcb_flush(connection_);
  }
  void tap(xcb_keycode_t keycode) { type({}, keycode); }
  // Holds the modifier keys, presses and releases the key, lets the modifiers go.
  // A key held long enough repeats, as the server repeats a held key.
  void type(const std::vector<xcb_keycode_t>& held, xcb_keycode_t keycode, int holdMilliseconds = 0) {
    for (auto key : held) fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_PRESS, keycode);
    if (holdMilliseconds > 0) {
      waitForServer();
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < holdMilliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    fake(XCB_KEY_RELEASE, keycode);
    for (auto key = held.rbegin(); key != held.rend(); ++key) fake(XCB_KEY_RELEASE, *key);
    waitForServer();
  }

  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  }
  // Appends nothing to a root property of its own type: it keeps its value, and the
  // change is announced all the same.
  void touchRootProperty(const char* property, xcb_atom_t type) {
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, root_, atom(property), type, 32, 0, nullptr);
    waitForServer();
  }

  // A round trip: every request sent before has been handled.
  void waitForServer() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
  void fake(std::uint8_t type, xcb_keycode_t keycode) {
    xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace VorellTest
