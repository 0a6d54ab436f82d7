/*
 * Gives access to Qt's own X connection and two small blocking helpers on top of it. Both helpers
 * wait for a reply from the server, so each call costs a round trip.
 */
#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace VorellPlatform {

xcb_connection_t* applicationConnection() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Null without an application object, and also when it is a plain `QCoreApplication` with no
  // windows.
  if (application == nullptr) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

void waitForServer(xcb_connection_t* connection) {
  if (connection != nullptr) {
    // The server handles one connection's requests in order, so a reply to this cheap one proves
    // the earlier ones were done. The focus itself is not used.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
}

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create a name it does not know, so no atom means a failed request, not
  // an unknown name.
  auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace VorellPlatform
