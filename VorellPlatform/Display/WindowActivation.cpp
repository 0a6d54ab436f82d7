#include "VorellPlatform/Display/WindowActivation.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace VorellPlatform {
namespace {

constexpr std::uint32_t sourceIndicationPager = 2;

bool sendActivation(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
  if (activeWindow == XCB_ATOM_NONE) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = activeWindow;
  message.data.data32[0] = sourceIndicationPager;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_NONE;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  return true;
}

std::vector<std::uint32_t> windowList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
  auto* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1 << 16), nullptr);
  std::vector<std::uint32_t> values;
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

}  // namespace

bool requestWindowActivation(QWindow* window) {
  if (window == nullptr || window->winId() == 0) return false;
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;
  return sendActivation(connection, static_cast<xcb_window_t>(window->winId()));
}

bool yieldToOtherProgram() {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
  const auto stacking =
      windowList(connection, root, internAtom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  const auto ownPid = static_cast<std::uint32_t>(QCoreApplication::applicationPid());
  // The list runs bottom to top.
  for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
    const auto pid = windowList(connection, *window, pidAtom, XCB_ATOM_CARDINAL);
    if (!pid.empty() && pid.front() == ownPid) continue;
    return sendActivation(connection, *window);
  }
  return false;
}

}  // namespace VorellPlatform
