#include "VorellPlatform/Capture/InputGrab.h"

#include "VorellPlatform/Display/ApplicationConnection.h"
#include "VorellPlatform/Keys/X11GlobalKeys.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace VorellPlatform {

namespace {

bool grabKeyboard(xcb_connection_t* connection, xcb_window_t window) {
  auto cookie = xcb_grab_keyboard(connection, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  auto* reply = xcb_grab_keyboard_reply(connection, cookie, nullptr);
  const bool held = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  return held;
}

}  // namespace

std::unique_ptr<InputGrab> InputGrab::take(quint64 window) {
  // The grab must be made on the application's own connection: the server sends the
  // grabbed events to the client that asked, and only Qt's connection delivers them
  // to our windows.
  auto* connection = applicationConnection();
  if (connection == nullptr) return nullptr;
  const auto target = static_cast<xcb_window_t>(window);
  std::unique_ptr<InputGrab> grab(new InputGrab);
  auto* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (focus != nullptr) grab->previousFocus_ = focus->focus;
  std::free(focus);

  // Owner events: a move over another of our overlay windows is reported to that
  // window, so each display's view keeps following the pointer.
  constexpr std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                   XCB_EVENT_MASK_LEAVE_WINDOW;
  auto pointerCookie = xcb_grab_pointer(connection, 1, target, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                        XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  auto* pointerReply = xcb_grab_pointer_reply(connection, pointerCookie, nullptr);
  grab->pointer_ = pointerReply != nullptr && pointerReply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(pointerReply);

  grab->keyboard_ = grabKeyboard(connection, target);
  return grab;
}

InputGrab::~InputGrab() {
  auto* connection = applicationConnection();
  if (connection == nullptr) return;
  if (pointer_) xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  if (keyboard_) {
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    X11GlobalKeys::forgetKeysNoLongerDown(connection);
  }
  // None and PointerRoot (0 and 1) name no window; a window closed meanwhile is left alone.
  constexpr xcb_window_t pointerRoot = 1;
  const auto previous = static_cast<xcb_window_t>(previousFocus_);
  if (previous > pointerRoot) {
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, previous), nullptr);
    if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, previous, XCB_CURRENT_TIME);
    }
    std::free(attributes);
  }
  xcb_flush(connection);
}

void InputGrab::moveKeyboardTo(quint64 window) {
  auto* connection = applicationConnection();
  if (connection == nullptr) return;
  // Grabbing again from the same client moves the grab; when it fails the old one stays.
  if (grabKeyboard(connection, static_cast<xcb_window_t>(window))) keyboard_ = true;
}

}  // namespace VorellPlatform
