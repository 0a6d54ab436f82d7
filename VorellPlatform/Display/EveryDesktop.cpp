/*
 * Sets the desktop property on a window and, if it is already visible, also sends the window
 * manager a message, since a manager reads the property only at mapping. Both go out together at
 * the flush. Success means that the request was sent, not that the manager followed it.
 */
#include "VorellPlatform/Display/EveryDesktop.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace VorellPlatform {

bool showOnEveryDesktop(QWindow* window) {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr || window == nullptr) return false;
  // `winId` creates the native window if there is none yet, so the property can be set before the
  // first show.
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (id == XCB_WINDOW_NONE) return false;
  const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
  if (desktop == XCB_ATOM_NONE) return false;
  constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;

  // Read when the window manager maps the window.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
  // A window already shown moves only when asked through the root window.
  if (window->isVisible()) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t message;
    // The event goes out as a full 32 bytes, so the data words not set below must be zero.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = desktop;
    message.data.data32[0] = everyDesktop;
    message.data.data32[1] = 2;  // As a pager would ask.
    // A window manager selects substructure redirection on the root window, so this mask is what
    // brings the message to it.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(connection);
  return true;
}

}  // namespace VorellPlatform
