#include "VorellPlatform/Display/WindowActivation.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>

namespace VorellPlatform {
namespace {

constexpr std::uint32_t sourceIndicationPager = 2;

}  // namespace

bool requestWindowActivation(QWindow* window) {
  if (window == nullptr || window->winId() == 0) return false;
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;

  const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
  if (activeWindow == XCB_ATOM_NONE) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window->winId());
  message.type = activeWindow;
  message.data.data32[0] = sourceIndicationPager;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_NONE;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  return true;
}

}  // namespace VorellPlatform
