/*
 * Opens X connections, closes them and translates atoms over them. shared hands every caller the
 * same display until its connection has an error, then opens another; whoever still holds the old
 * one keeps it until they let go. Atoms are cached in the display, so a new connection starts with
 * an empty cache.
 */
#include "VorellPlatform/Capture/X11Display.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace VorellPlatform {

std::shared_ptr<X11Display> X11Display::open(const char* name) {
  if (!name && !std::getenv("DISPLAY")) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(name, &screenNumber);
  // xcb_connect reports a failure through a connection object in an error state, which has to be
  // disconnected like a working one.
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return nullptr;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int index = 0; index < screenNumber && screens.rem; ++index) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::shared_ptr<X11Display>(new X11Display(connection, screens.data, screenNumber));
}

std::shared_ptr<X11Display> X11Display::shared() {
  static std::mutex lock;
  static std::shared_ptr<X11Display> display;
  std::lock_guard guard(lock);
  if (!display || xcb_connection_has_error(display->connection())) display = open();
  return display;
}

X11Display::~X11Display() {
  xcb_disconnect(connection_);
}

std::uint32_t X11Display::root() const {
  return screen_->root;
}

// The lock is held across the round trip, so threads asking for the same new name send one request
// between them. The 0 passed to the server makes it create an atom that does not exist yet.
std::uint32_t X11Display::atom(const std::string& name) {
  std::lock_guard guard(atomLock_);
  if (auto found = atoms_.find(name); found != atoms_.end()) return found->second;
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
  xcb_atom_t value = XCB_ATOM_NONE;
  if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
    value = reply->atom;
    std::free(reply);
  }
  atoms_[name] = value;
  return value;
}

std::string X11Display::atomName(std::uint32_t atom) {
  std::string name;
  if (auto* reply = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)) {
    name.assign(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
  }
  return name;
}

void X11Display::sync() {
  waitForServer(connection_);
}

}  // namespace VorellPlatform
