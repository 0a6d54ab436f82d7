/*
 * Asks the X server about windows, afresh on each call; only atoms are remembered, in the display.
 * The public list readers differ just in the property type they hand to listProperty, and
 * visibleFrame corrects the area from rootGeometry with two such lists. A window can vanish
 * between two requests, so a missing reply is an ordinary result here and becomes false, none or
 * an empty list.
 */
#include "VorellPlatform/Capture/X11Windows.h"

#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace VorellPlatform::X11Windows {

namespace {

std::vector<std::uint32_t> listProperty(X11Display& display, std::uint32_t window, const char* property,
                                        xcb_atom_t type) {
  auto* connection = display.connection();
  // 4096 entries are far more than any property we read here holds.
  auto cookie = xcb_get_property(connection, 0, window, display.atom(property), type, 0, 4096);
  X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
  // For a property of another type the server answers with that type and no value. The format must
  // be 32 because the cast below reads the bytes as 32-bit entries.
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, so 16 bytes are 4 entries. They lie inside the reply, which is freed
  // on return, hence the copy.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(values, values + count);
}

}  // namespace

// Viewable is more than mapped: a mapped window inside an unmapped parent does not count.
bool isViewable(X11Display& display, std::uint32_t window) {
  auto* connection = display.connection();
  X11Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool isOverrideRedirect(X11Display& display, std::uint32_t window) {
  auto* connection = display.connection();
  X11Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
  return reply && reply->override_redirect;
}

// Climbs from parent to parent until the next step would be the root. With window 30 inside 20
// inside 10, and 10 on the root, the answer is 10 for all three. The root has no parent and is
// returned as it is.
std::optional<std::uint32_t> topLevel(X11Display& display, std::uint32_t window) {
  auto* connection = display.connection();
  std::uint32_t current = window;
  // Window managers nest a client a few levels deep at most; the bound guards a loop.
  for (int depth = 0; depth < 64; ++depth) {
    X11Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
    if (!reply) return std::nullopt;
    if (reply->parent == reply->root || reply->parent == XCB_WINDOW_NONE) return current;
    current = reply->parent;
  }
  return std::nullopt;
}

std::optional<QRect> rootGeometry(X11Display& display, std::uint32_t window) {
  auto* connection = display.connection();
  auto geometryCookie = xcb_get_geometry(connection, window);
  auto positionCookie = xcb_translate_coordinates(connection, window, display.root(), 0, 0);
  X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
  X11Reply<xcb_translate_coordinates_reply_t> position(
      xcb_translate_coordinates_reply(connection, positionCookie, nullptr));
  if (!geometry || !position) return std::nullopt;
  // The translated point is the corner inside the border, and width and height leave the border
  // out. A window of 300 by 200 with that corner at 100, 50 and a border of 2 gives 98, 48 and 304
  // by 204.
  const int border = geometry->border_width;
  return QRect(position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
               geometry->height + 2 * border);
}

std::optional<QRect> visibleFrame(X11Display& display, std::uint32_t window) {
  auto area = rootGeometry(display, window);
  if (!area) return std::nullopt;
  // Both lists are left, right, top, bottom.
  if (auto frame = cardinals(display, window, "_NET_FRAME_EXTENTS"); frame.size() == 4) {
    area->adjust(-static_cast<int>(frame[0]), -static_cast<int>(frame[2]), static_cast<int>(frame[1]),
                 static_cast<int>(frame[3]));
  }
  if (auto shadow = cardinals(display, window, "_GTK_FRAME_EXTENTS"); shadow.size() == 4) {
    // Shadows of 10, 10, 8, 12 turn an area of 220 by 120 at 0, 0 into 200 by 100 at 10, 8.
    // Shadows that would leave nothing of the area are ignored.
    const QRect inner = area->adjusted(static_cast<int>(shadow[0]), static_cast<int>(shadow[2]),
                                       -static_cast<int>(shadow[1]), -static_cast<int>(shadow[3]));
    if (inner.isValid()) *area = inner;
  }
  return area;
}

std::vector<std::uint32_t> cardinals(X11Display& display, std::uint32_t window, const char* property) {
  return listProperty(display, window, property, XCB_ATOM_CARDINAL);
}

std::vector<std::uint32_t> atoms(X11Display& display, std::uint32_t window, const char* property) {
  return listProperty(display, window, property, XCB_ATOM_ATOM);
}

std::vector<std::uint32_t> windows(X11Display& display, std::uint32_t window, const char* property) {
  return listProperty(display, window, property, XCB_ATOM_WINDOW);
}

std::vector<std::uint32_t> rootChildren(X11Display& display) {
  auto* connection = display.connection();
  X11Reply<xcb_query_tree_reply_t> reply(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, display.root()), nullptr));
  if (!reply) return {};
  const auto* children = xcb_query_tree_children(reply.get());
  return std::vector<std::uint32_t>(children, children + xcb_query_tree_children_length(reply.get()));
}

}  // namespace VorellPlatform::X11Windows
