/*
 * Reads what the windows on the root show in given parts of the screen while some windows are left
 * out, so that a picture can be painted as if those were not there. Redirecting the root's
 * children through the Composite extension gives each window pixels of its own, even where another
 * covers it. A read lists the children, works out from the top down which part of each is visible,
 * fetches those parts and returns them from the bottom up. The Reading can then be painted over a
 * copy of the screen without the server. Redirection lasts from the first prepare or non-empty
 * read until destruction.
 */
#include "VorellPlatform/Recording/WindowsBeneath.h"

#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Reply.h"
#include "VorellPlatform/Capture/X11Windows.h"

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace VorellPlatform {

// A candidate window during one read. Its needed region only shrinks: first the wanted parts
// within the window, then what its shape leaves, then what opaque windows above leave.
struct WindowsBeneath::Layer {
  std::uint32_t window = 0;
  // The window's place on the root, border included, and the part to paint from it.
  QRect outer;
  int border = 0;
  bool translucent = false;
  QRegion needed;
};

namespace {

// Asked before any request of an extension, because xcb shuts the connection down when a request
// is made for an extension the server lacks. The data belongs to the connection and must not be
// freed.
bool offers(xcb_connection_t* connection, xcb_extension_t* extension) {
  const auto* data = xcb_get_extension_data(connection, extension);
  return data && data->present;
}

// Blends a premultiplied pixel over another, as a compositing manager does.
std::uint32_t over(std::uint32_t source, std::uint32_t target) {
  const std::uint32_t alpha = source >> 24;
  if (alpha == 255) return source;
  std::uint32_t blended = 0;
  for (int bits = 0; bits < 24; bits += 8) {
    const std::uint32_t upper = (source >> bits) & 0xff;
    const std::uint32_t below = (target >> bits) & 0xff;
    // With alpha 128, an upper value of 64 over 200 gives 64 + 200 * 127 / 255 = 163. The cap
    // keeps a colour larger than its alpha allows from carrying into the next channel.
    blended |= std::min<std::uint32_t>(255, upper + below * (255 - alpha) / 255) << bits;
  }
  return (target & 0xff000000u) | blended;
}

}  // namespace

WindowsBeneath::WindowsBeneath(std::shared_ptr<X11Display> display) : display_(std::move(display)) {
  if (!display_) return;
  auto* connection = display_->connection();
  if (offers(connection, &xcb_composite_id)) {
    X11Reply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    available_ = version != nullptr;
  }
  if (offers(connection, &xcb_shape_id)) {
    X11Reply<xcb_shape_query_version_reply_t> version(
        xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr));
    shapes_ = version != nullptr;
  }
  // Without a compositing manager the server shows a see-through window's colours as they are.
  const auto manager = display_->atom("_NET_WM_CM_S" + std::to_string(display_->screenNumber()));
  // Asked once, here: the answer decides for every later read whether 32-bit windows are blended
  // or treated as opaque.
  X11Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr));
  blends_ = owner && owner->owner != XCB_WINDOW_NONE;
}

WindowsBeneath::~WindowsBeneath() {
  // Only prepare sets this flag, and only with a working display, so display_ can be used below.
  // The flush matters because xcb would otherwise keep the request in its buffer.
  if (!redirected_) return;
  xcb_composite_unredirect_subwindows(display_->connection(), display_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(display_->connection());
}

// Maps each window to the child of the root that holds it, since only the root's children are
// listed and left out by read. A window whose top level cannot be found adds nothing to the
// result.
std::set<std::uint32_t> WindowsBeneath::topLevelsOf(const std::set<std::uint32_t>& windows,
                                                    const std::set<std::uint32_t>& children) {
  // Forgetting windows that are no longer named keeps the map small and stops a reused window id
  // from inheriting an old frame.
  std::erase_if(topLevels_, [&](const auto& entry) { return !windows.contains(entry.first); });
  std::set<std::uint32_t> tops;
  for (const auto window : windows) {
    if (children.contains(window)) {
      tops.insert(window);
      continue;
    }
    // A window manager puts a window in its frame once, after it is mapped: a frame found
    // stays the window's while it is on the root.
    auto known = topLevels_.find(window);
    if (known == topLevels_.end() || !children.contains(known->second)) {
      const auto top = X11Windows::topLevel(*display_, window);
      if (!top) continue;
      known = topLevels_.insert_or_assign(window, *top).first;
    }
    tops.insert(known->second);
  }
  return tops;
}

// Can be called repeatedly; only the first call redirects. In automatic mode the server goes on
// drawing the windows to the screen itself.
void WindowsBeneath::prepare() {
  if (!available_ || redirected_) return;
  auto* connection = display_->connection();
  // Windows mapped later are redirected as they come.
  xcb_composite_redirect_subwindows(connection, display_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  redirected_ = true;
  // The focus is of no interest: requests are handled in order, so this reply shows that the
  // redirection has been carried out.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// All regions are in root coordinates. The pixels are the screen as it looks now, area.width() to
// a row without padding, and serve only to recognise stale windows.
WindowsBeneath::Reading WindowsBeneath::read(const QRegion& parts, const std::set<std::uint32_t>& takenOff,
                                             const std::uint32_t* pixels, const QRect& area) {
  Reading reading;
  const QRegion wanted = parts & area;
  if (!available_ || wanted.isEmpty()) return reading;
  prepare();
  auto* connection = display_->connection();
  const auto root = display_->root();
  X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
  if (!tree) return reading;
  const auto* first = xcb_query_tree_children(tree.get());
  // The server lists children from the bottom of the stack to the top, and the layers below keep
  // that order.
  const std::vector<std::uint32_t> children(first, first + xcb_query_tree_children_length(tree.get()));
  const auto off = topLevelsOf(takenOff, std::set<std::uint32_t>(children.begin(), children.end()));

  // Every other window's state, asked at once.
  struct Asked {
    std::uint32_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_shape_query_extents_cookie_t extents;
  };
  // Sending all the requests before waiting for a reply costs about one round trip in total
  // instead of several for each window.
  std::vector<Asked> asked;
  for (const auto window : children) {
    if (off.contains(window)) continue;
    asked.push_back({window, xcb_get_window_attributes(connection, window), xcb_get_geometry(connection, window),
                     shapes_ ? xcb_shape_query_extents(connection, window) : xcb_shape_query_extents_cookie_t{0}});
  }
  const QRect bounds = wanted.boundingRect();
  std::vector<Layer> layers;
  for (const auto& each : asked) {
    // All replies are collected before anything is skipped, or the unread ones would stay queued
    // in the connection. A window closed in the meantime gives null.
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, each.attributes, nullptr));
    X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, each.geometry, nullptr));
    X11Reply<xcb_shape_query_extents_reply_t> extents(
        shapes_ ? xcb_shape_query_extents_reply(connection, each.extents, nullptr) : nullptr);
    if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      continue;
    }
    Layer layer;
    layer.window = each.window;
    layer.border = geometry->border_width;
    // The server gives the position of the border's outer corner but the size without the border:
    // a width of 300 with a border of 2 makes 304.
    layer.outer =
        QRect(geometry->x, geometry->y, geometry->width + 2 * layer.border, geometry->height + 2 * layer.border);
    if (!layer.outer.intersects(bounds)) continue;
    layer.translucent = blends_ && geometry->depth == 32;
    layer.needed = wanted & layer.outer;
    if (extents && extents->bounding_shaped) {
      X11Reply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
          connection, xcb_shape_get_rectangles(connection, each.window, XCB_SHAPE_SK_BOUNDING), nullptr));
      QRegion shown;
      if (shape) {
        const auto* rects = xcb_shape_get_rectangles_rectangles(shape.get());
        // Shape rectangles count from the corner inside the border. If they do not arrive, the
        // shown region stays empty and the window drops out.
        const QPoint origin = layer.outer.topLeft() + QPoint(layer.border, layer.border);
        for (int index = 0; index < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++index) {
          shown +=
              QRect(origin.x() + rects[index].x, origin.y() + rects[index].y, rects[index].width, rects[index].height);
        }
      }
      layer.needed &= shown;
    }
    if (!layer.needed.isEmpty()) layers.push_back(std::move(layer));
  }

  // From the top down: what an opaque window shows hides what lies under it.
  QRegion hidden;
  // These point into layers, which must not grow or be reordered from here on.
  std::vector<Layer*> shown;
  // The walk ends as soon as opaque windows cover everything wanted. A translucent window hides
  // nothing, so the windows under it are read too.
  for (auto it = layers.rbegin(); it != layers.rend() && !(wanted - hidden).isEmpty(); ++it) {
    it->needed -= hidden;
    if (it->needed.isEmpty()) continue;
    shown.push_back(&*it);
    if (!it->translucent) hidden += it->needed;
  }
  // Back to bottom first, so that a translucent window is later blended over what was painted
  // beneath it.
  std::reverse(shown.begin(), shown.end());

  std::vector<xcb_get_image_cookie_t> images;
  for (const Layer* layer : shown) {
    const QRect part = layer->needed.boundingRect();
    // Image coordinates start inside the border: a part at 110 in a window whose outer edge is at
    // 100 with a border of 2 is read from 8.
    const QPoint inside = part.topLeft() - layer->outer.topLeft() - QPoint(layer->border, layer->border);
    images.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, layer->window,
                                   static_cast<std::int16_t>(inside.x()), static_cast<std::int16_t>(inside.y()),
                                   static_cast<std::uint16_t>(part.width()), static_cast<std::uint16_t>(part.height()),
                                   ~0u));
  }
  for (std::size_t index = 0; index < shown.size(); ++index) {
    xcb_generic_error_t* error = nullptr;
    X11Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, images[index], &error));
    std::free(error);
    const Layer& layer = *shown[index];
    // The picture holds the whole bounding rectangle of the needed region, though only the needed
    // pixels are compared and painted. A window that cannot be read appears neither among the
    // pictures nor in the stale region.
    Reading::Picture picture{layer.needed, layer.needed.boundingRect(), layer.translucent, {}};
    const auto count = static_cast<std::size_t>(picture.read.width()) * picture.read.height();
    // Windows of 32-bit pixels only, as the root's are.
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) continue;
    const auto* source = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    picture.pixels.assign(source, source + count);
    // A window that shows exactly the screen's pixels where a panel covers it still holds the
    // copy of the screen made when it was redirected.
    bool same = !layer.translucent;
    for (auto rect = picture.needed.begin(); same && rect != picture.needed.end(); ++rect) {
      for (int y = rect->top(); same && y <= rect->bottom(); ++y) {
        const std::uint32_t* from = source + static_cast<std::ptrdiff_t>(y - picture.read.y()) * picture.read.width();
        // Shifted back by area.x() so that it can be indexed by the root's x; with an area
        // starting at 100, x = 130 is column 30. The top byte is left out of the comparison below,
        // as it holds no colour.
        const std::uint32_t* screen = pixels + static_cast<std::ptrdiff_t>(y - area.y()) * area.width() - area.x();
        for (int x = rect->left(); x <= rect->right(); ++x) {
          if (((from[x - picture.read.x()] ^ screen[x]) & 0x00ffffffu) != 0) {
            same = false;
            break;
          }
        }
      }
    }
    if (same) {
      // Stale parts are reported apart and not painted, since they would put the covering window
      // back into the picture.
      reading.stale_ += picture.needed;
      continue;
    }
    reading.pictures_.push_back(std::move(picture));
  }
  return reading;
}

// Wanted parts missing from this region were stale, unreadable or under no window.
QRegion WindowsBeneath::Reading::painted() const {
  QRegion region;
  for (const auto& picture : pictures_) region += picture.needed;
  return region;
}

// Nothing is clipped here, so the area must contain every needed region; the area given to read
// does. The order of the pictures matters, as translucent ones blend with what is already in the
// buffer.
void WindowsBeneath::Reading::paintInto(std::uint32_t* pixels, const QRect& area) const {
  for (const auto& picture : pictures_) {
    for (const QRect& rect : picture.needed) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const std::uint32_t* from = picture.pixels.data() +
                                    static_cast<std::ptrdiff_t>(y - picture.read.y()) * picture.read.width() -
                                    picture.read.x();
        std::uint32_t* to = pixels + static_cast<std::ptrdiff_t>(y - area.y()) * area.width() - area.x();
        for (int x = rect.left(); x <= rect.right(); ++x) to[x] = picture.translucent ? over(from[x], to[x]) : from[x];
      }
    }
  }
}

}  // namespace VorellPlatform
