#include "VorellPlatform/Display/WindowShape.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <limits>
#include <vector>

namespace VorellPlatform {

bool cutWindowTo(QWindow* window, const QRegion& pixels) {
  if (window == nullptr || window->handle() == nullptr) return false;
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;
  std::vector<xcb_rectangle_t> rectangles;
  rectangles.reserve(static_cast<std::size_t>(pixels.rectCount()));
  constexpr int most = std::numeric_limits<std::uint16_t>::max();
  for (const QRect& rect : pixels) {
    rectangles.push_back({static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                          static_cast<std::uint16_t>(std::min(rect.width(), most)),
                          static_cast<std::uint16_t>(std::min(rect.height(), most))});
  }
  const auto id = static_cast<xcb_window_t>(window->winId());
  // The bounding shape says what shows; the clip shape keeps the window's painting inside it.
  for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_CLIP}) {
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
  }
  xcb_flush(connection);
  return true;
}

}  // namespace VorellPlatform
