/*
 * Decides whether the tray behind an icon is dark, so far as the X server can tell. The tray
 * manager's published ink colour is asked first; without one, the screen's pixels around the icon
 * are measured. Both ways end in the same luminance threshold, but the ink's answer is turned
 * round, as ink contrasts with its background. No answer means that neither way worked, which
 * differs from a light tray.
 */
#include "VorellPlatform/Display/TrayBackground.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace VorellPlatform {
namespace {

// Middle of the luminance scale, as the eye sees it (relative luminance 0.18 is mid grey).
constexpr double darkBelow = 0.18;

// Undoes the sRGB curve for a value from 0 to 1, because the weights in `luminance` hold only for
// linear light.
double channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so a grey keeps its channel's value. Against the threshold, an 8-bit
// grey of 117 gives about 0.178 and is dark, while 118 gives about 0.181 and is not.
double luminance(double red, double green, double blue) {
  return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue);
}

// White ink, 65535 in each channel, has luminance 1 and is not dark, so the tray is reported as
// dark. No manager, no property or a short one gives no answer, which sends the caller on to the
// pixels.
std::optional<bool> trayManagerColours(xcb_connection_t* connection, int screenNumber) {
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
  const xcb_atom_t tray = internAtom(connection, selection.c_str());
  if (tray == XCB_ATOM_NONE) return std::nullopt;
  auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, tray), nullptr);
  const xcb_window_t manager = owner ? owner->owner : XCB_WINDOW_NONE;
  std::free(owner);
  const xcb_atom_t colours = internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
  if (manager == XCB_WINDOW_NONE || colours == XCB_ATOM_NONE) return std::nullopt;
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, manager, colours, XCB_ATOM_CARDINAL, 0, 12), nullptr);
  std::optional<bool> dark;
  // The length is in bytes, so 12 covers the three 32-bit channels of the first colour, the only
  // ones read.
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
    const auto* ink = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The normal ink is the first colour: light ink is meant for a dark tray.
    dark = !isDarkColour(static_cast<std::uint16_t>(ink[0]), static_cast<std::uint16_t>(ink[1]),
                         static_cast<std::uint16_t>(ink[2]));
  }
  std::free(reply);
  return dark;
}

struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
  // The right and bottom edges lie outside: x 10 with width 24 covers 10 to 33. Neighbouring
  // frames thus share no pixel.
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A window's own x and y are relative to its parent, so its origin is translated to the root and
// only the size is taken from the geometry. No frame if either reply fails, as when the window is
// gone.
std::optional<Frame> frameOnRoot(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  auto* place =
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
  std::optional<Frame> frame;
  if (geometry && place) frame = Frame{place->dst_x, place->dst_y, geometry->width, geometry->height};
  std::free(geometry);
  std::free(place);
  return frame;
}

// The window under the root that holds the icon: the tray's own, or the icon's while it is
// not embedded.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
  // Climbs one parent at a time: for an icon in a socket in a panel, it returns the panel, whose
  // parent is the root. The bound ends the climb if the tree changes underway, and a window that
  // vanishes gives none.
  for (int depth = 0; depth < 32; ++depth) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) return XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
  return XCB_WINDOW_NONE;
}

std::optional<bool> pixelsAroundIcon(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_window_t icon) {
  const xcb_window_t root = screen.root;
  const xcb_window_t tray = topLevelOf(connection, icon, root);
  // An icon that is its own top-level window is not embedded, so there is no tray around it to
  // measure.
  if (tray == XCB_WINDOW_NONE || tray == icon) return std::nullopt;
  const auto trayFrame = frameOnRoot(connection, tray, root);
  const auto iconFrame = frameOnRoot(connection, icon, root);
  // Shallower screens do not hold the four-byte pixels read below.
  if (!trayFrame || !iconFrame || screen.root_depth < 24) return std::nullopt;
  // What the screen shows there, clipped to it.
  const int left = std::max(0, trayFrame->x);
  const int top = std::max(0, trayFrame->y);
  const int right = std::min<int>(screen.width_in_pixels, trayFrame->x + trayFrame->width);
  const int bottom = std::min<int>(screen.height_in_pixels, trayFrame->y + trayFrame->height);
  if (right <= left || bottom <= top) return std::nullopt;
  auto* image =
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(left),
                                        static_cast<std::int16_t>(top), static_cast<std::uint16_t>(right - left),
                                        static_cast<std::uint16_t>(bottom - top), ~0u),
                          nullptr);
  if (image == nullptr) return std::nullopt;
  const int width = right - left;
  const int height = bottom - top;
  const auto* bytes = xcb_get_image_data(image);
  const int length = xcb_get_image_data_length(image);
  std::vector<double> seen;
  // An image with fewer than four bytes a pixel is left unread; the list then stays empty and no
  // answer is given.
  if (length >= width * height * 4) {
    seen.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The icon's own pixels are left out, or its colours would count as background. The loop
        // runs from the clipped corner, so `left` and `top` bring it back to root coordinates.
        if (iconFrame->contains(left + x, top + y)) continue;
        const std::uint8_t* pixel = bytes + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
        // 32 bits a pixel, blue first, as 24- and 32-bit X screens keep them.
        seen.push_back(luminance(pixel[2] / 255.0, pixel[1] / 255.0, pixel[0] / 255.0));
      }
    }
  }
  std::free(image);
  if (seen.empty()) return std::nullopt;
  // The middle value: what else the tray holds (other icons) does not sway it.
  auto middle = seen.begin() + static_cast<std::ptrdiff_t>(seen.size() / 2);
  // Puts only the middle element in its place, which is cheaper than a full sort. With four values
  // it is the third smallest.
  std::nth_element(seen.begin(), middle, seen.end());
  return *middle < darkBelow;
}

}  // namespace

// Takes X's 16-bit channels, 0 to 65535, and scales them to 0 to 1. The threshold itself counts as
// light.
bool isDarkColour(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
  return luminance(red / 65535.0, green / 65535.0, blue / 65535.0) < darkBelow;
}

std::optional<bool> trayBackgroundIsDark(std::uintptr_t iconWindow) {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr || iconWindow == 0) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return std::nullopt;
  // Tests whether there is an answer, not what it says: a tray known to be light returns here too.
  // The 0 matches the first screen, taken above.
  if (auto dark = trayManagerColours(connection, 0)) return dark;
  return pixelsAroundIcon(connection, *screen, static_cast<xcb_window_t>(iconWindow));
}

}  // namespace VorellPlatform
