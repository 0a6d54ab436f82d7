/*
 * Puts real X windows on the screen for the tests and reads back what the window manager made of
 * them. Requests go out over one shared connection and take effect in the order they were made.
 * Mapping, raising and destroying end with a sync, while creating and setting properties do not,
 * so callers set the properties first and map last. Windows made directly on the root are
 * remembered until they are destroyed. ServerGrab uses the same connection to hold other clients
 * back for a while.
 */
#include "tests/VorellPlatform/Capture/X11TestWindows.h"

#include "VorellPlatform/Capture/X11Windows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace VorellTest {

using VorellPlatform::X11Windows::windows;

// Destroys what the test left behind. The flush matters because xcb buffers requests, and the
// shared connection may live on without sending them.
X11TestWindows::~X11TestWindows() {
  for (auto window : windows_) xcb_destroy_window(display_->connection(), window);
  xcb_flush(display_->connection());
}

std::uint32_t X11TestWindows::create(const QRect& area, std::uint32_t rgb, bool unmanaged, std::uint32_t parent) {
  auto* connection = display_->connection();
  const std::uint32_t window = xcb_generate_id(connection);
  // X reads the values in the order of their mask bits, lowest first, so the background pixel has
  // to come before the override-redirect flag.
  const std::uint32_t values[] = {rgb, unmanaged ? 1u : 0u};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent ? parent : display_->root(),
                    static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                    static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  // X destroys children along with their parent. Remembering them too would make the destructor
  // destroy ids that are already gone.
  if (!parent) windows_.push_back(window);
  return window;
}

void X11TestWindows::map(std::uint32_t window) {
  xcb_map_window(display_->connection(), window);
  display_->sync();
}

void X11TestWindows::raise(std::uint32_t window) {
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(display_->connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  display_->sync();
}

void X11TestWindows::destroy(std::uint32_t window) {
  xcb_destroy_window(display_->connection(), window);
  // Forgetting the id keeps the destructor from destroying the window a second time.
  std::erase(windows_, window);
  display_->sync();
}

void X11TestWindows::setCardinal(std::uint32_t window, const char* property, std::uint32_t value) {
  xcb_change_property(display_->connection(), XCB_PROP_MODE_REPLACE, window, display_->atom(property),
                      XCB_ATOM_CARDINAL, 32, 1, &value);
}

void X11TestWindows::setAtom(std::uint32_t window, const char* property, const char* value) {
  const std::uint32_t atom = display_->atom(value);
  xcb_change_property(display_->connection(), XCB_PROP_MODE_REPLACE, window, display_->atom(property), XCB_ATOM_ATOM,
                      32, 1, &atom);
}

// A window manager may list, frame and show a window at different moments, so all three must hold
// in the same round. The 300 rounds with 10 ms pauses give at least 3 seconds before the answer is
// false.
bool X11TestWindows::waitUntilManaged(std::uint32_t window) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    const auto clients = windows(*display_, display_->root(), "_NET_CLIENT_LIST_STACKING");
    const bool listed = std::find(clients.begin(), clients.end(), window) != clients.end();
    if (listed && !frameExtents(window).empty() && VorellPlatform::X11Windows::isViewable(*display_, window)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::uint32_t> X11TestWindows::frameExtents(std::uint32_t window) {
  return VorellPlatform::X11Windows::cardinals(*display_, window, "_NET_FRAME_EXTENTS");
}

std::optional<QRect> X11TestWindows::rootArea(std::uint32_t window) {
  return VorellPlatform::X11Windows::rootGeometry(*display_, window);
}

ServerGrab::ServerGrab(VorellPlatform::X11Display& display) : display_(display) {
  xcb_grab_server(display_.connection());
  // xcb only queues the grab; the sync sends it before the constructor returns, so that what
  // follows is covered by it.
  display_.sync();
}

ServerGrab::~ServerGrab() {
  xcb_ungrab_server(display_.connection());
  // Sends the release at once; left in the buffer, it would keep other clients waiting.
  display_.sync();
}

}  // namespace VorellTest
