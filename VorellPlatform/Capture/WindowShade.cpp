/*
 * Blends black over a window through the RENDER extension, on the application's own connection.
 * shadeWindow waits for the window's attributes and size, finds the picture format of its visual
 * in a table kept for the whole process, and only then sends the drawing. The drawing is flushed
 * but not waited for, so true means that the requests were sent, not that the server has carried
 * them out.
 */
#include "VorellPlatform/Capture/WindowShade.h"

#include "VorellPlatform/Capture/X11Reply.h"
#include "VorellPlatform/Display/ApplicationConnection.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace VorellPlatform {

namespace {

// The picture format of every visual, asked of the server once.
std::optional<xcb_render_pictformat_t> formatOfVisual(xcb_connection_t* connection, xcb_visualid_t visual) {
  static std::mutex lock;
  static std::unordered_map<xcb_visualid_t, xcb_render_pictformat_t> formats;
  static bool asked = false;
  // Held during the round trip too, so that a second caller waits for the filled table instead of
  // searching an empty one.
  std::lock_guard guard(lock);
  if (!asked) {
    asked = true;
    X11Reply<xcb_render_query_pict_formats_reply_t> reply(
        xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
    if (reply) {
      for (auto screen = xcb_render_query_pict_formats_screens_iterator(reply.get()); screen.rem;
           xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
          for (auto each = xcb_render_pictdepth_visuals_iterator(depth.data); each.rem;
               xcb_render_pictvisual_next(&each)) {
            formats.emplace(each.data->visual, each.data->format);
          }
        }
      }
    }
  }
  const auto found = formats.find(visual);
  if (found == formats.end()) return std::nullopt;
  return found->second;
}

}  // namespace

bool shadeWindow(quint64 window, double opacity) {
  auto* connection = applicationConnection();
  if (connection == nullptr) return false;
  const auto* render = xcb_get_extension_data(connection, &xcb_render_id);
  if (render == nullptr || !render->present) return false;
  const auto target = static_cast<xcb_window_t>(window);
  // Both requests go out before either reply is read, so the two answers cost one wait instead of
  // two.
  const auto attributesAsked = xcb_get_window_attributes(connection, target);
  const auto geometryAsked = xcb_get_geometry(connection, target);
  X11Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, attributesAsked, nullptr));
  X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryAsked, nullptr));
  if (!attributes || !geometry) return false;
  const auto format = formatOfVisual(connection, attributes->visual);
  if (!format) return false;

  const xcb_render_picture_t picture = xcb_generate_id(connection);
  xcb_render_create_picture(connection, picture, target, *format, 0, nullptr);
  // Premultiplied: black keeps no colour, only its coverage.
  const auto coverage = static_cast<std::uint16_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 0xffff));
  const xcb_render_color_t black{0, 0, 0, coverage};
  const xcb_rectangle_t whole{0, 0, geometry->width, geometry->height};
  // OVER keeps one minus the coverage of what is there. Opacity 0.5 becomes 32768 of 65535, so
  // about half of each colour stays; a second call with 0.5 would leave about a quarter.
  xcb_render_fill_rectangles(connection, XCB_RENDER_PICT_OP_OVER, picture, black, 1, &whole);
  xcb_render_free_picture(connection, picture);
  xcb_flush(connection);
  return true;
}

}  // namespace VorellPlatform
