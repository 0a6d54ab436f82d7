/*
 * Looks for a compositing manager by asking who owns the selection it must hold. It uses a
 * short-lived connection of its own and so needs no running Qt application. Each step that fails
 * counts as no manager.
 */
#include "VorellPlatform/Display/Compositing.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace VorellPlatform {

bool hasCompositingManager() {
  if (!std::getenv("DISPLAY")) return false;
  int screenNumber = 0;
  // Closed on every return path, also after a failed connect, which still yields an object. The
  // connect fills in the screen number: with DISPLAY ":0.1" it is 1, and the selection asked for
  // below is "_NET_WM_CM_S1".
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                          &xcb_disconnect);
  if (!connection || xcb_connection_has_error(connection.get())) return false;

  // A compositing manager owns the selection named after the screen.
  const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
  const auto atomCookie = xcb_intern_atom(connection.get(), 0, static_cast<uint16_t>(name.size()), name.c_str());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection.get(), atomCookie, nullptr), &std::free);
  if (!atom) return false;
  const auto ownerCookie = xcb_get_selection_owner(connection.get(), atom->atom);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection.get(), ownerCookie, nullptr), &std::free);
  // The atom exists even if no manager ever ran, since the request above creates it; only an owner
  // shows that one runs.
  return owner && owner->owner != XCB_NONE;
}

}  // namespace VorellPlatform
