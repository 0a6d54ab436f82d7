/*
 * Moves the keyboard between windows, and finds which program has it, through the window manager's
 * properties and messages on the first screen's root window. Both activating functions settle on a
 * window and hand it to `sendActivation`. Properties are read through `windowList` and
 * `propertyBytes`, where a missing property and a failed request look the same: an empty result.
 * Activation is a request to the window manager, so true means that the message was sent, not that
 * the focus has moved.
 */
#include "VorellPlatform/Display/WindowActivation.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace VorellPlatform {
namespace {

constexpr std::uint32_t sourceIndicationPager = 2;

// Sends the root window a client message that names `window` as the one to activate. False, with
// nothing sent, when the atom cannot be had.
bool sendActivation(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
  if (activeWindow == XCB_ATOM_NONE) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = activeWindow;
  // The first value is the kind of sender, the second the time of the user's action (not given
  // here), the third the sender's own active window (none).
  message.data.data32[0] = sourceIndicationPager;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_NONE;
  // The window manager holds the substructure redirection on the root window, so this mask is what
  // brings the message to it.
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // xcb queues requests, so without the flush the message could wait until something else is sent.
  xcb_flush(connection);
  return true;
}

std::vector<std::uint32_t> windowList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
  auto* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1 << 16), nullptr);
  std::vector<std::uint32_t> values;
  // A missing property comes back with format 0, and one of another type than asked for without
  // values; both give an empty list.
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes make three values.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// The bytes of a property, at most 64 KiB of them.
std::string propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 14), nullptr);
  std::string bytes;
  if (reply != nullptr && reply->format == 8) {
    bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return bytes;
}

// The command name the kernel keeps for a process (at most 15 characters).
std::optional<std::string> commandName(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(in, name) || name.empty()) return std::nullopt;
  return name;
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
    // A window that does not tell its process counts as another program's.
    if (!pid.empty() && pid.front() == ownPid) continue;
    return sendActivation(connection, *window);
  }
  return false;
}

std::optional<std::string> activeWindowProgram() {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const auto active = windowList(connection, root, internAtom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (active.empty() || active.front() == XCB_NONE) return std::nullopt;
  const xcb_window_t window = active.front();
  const auto pid = windowList(connection, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
  // The process name comes first. If the process has ended, its file cannot be read and the
  // window's class has to do.
  if (!pid.empty()) {
    if (auto name = commandName(pid.front())) return name;
  }
  // WM_CLASS holds the instance and then the class, each ended by a zero byte.
  const std::string classes = propertyBytes(connection, window, XCB_ATOM_WM_CLASS);
  // From "xterm\0XTerm\0" the instance is "xterm" (5 bytes), and the rest from byte 6, cut at its
  // zero, gives "XTerm". Without any zero byte the whole text is the instance and the class stays
  // empty.
  const std::string instance = classes.substr(0, classes.find('\0'));
  std::string className = instance.size() < classes.size() ? classes.substr(instance.size() + 1) : std::string();
  className = className.substr(0, className.find('\0'));
  if (!className.empty()) return className;
  if (!instance.empty()) return instance;
  return std::nullopt;
}

}  // namespace VorellPlatform
