/*
 * Changes how the X server shows a window: which of its pixels exist, and what fills them before
 * the window paints. Both functions need a window that already has its platform window and an X
 * connection, and return false before sending anything if either is lacking. They flush at the
 * end, so the change does not wait for later traffic. True means that the requests were sent; the
 * server's later errors are not looked at.
 */
#include "VorellPlatform/Display/WindowShape.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QImage>
#include <QRegion>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace VorellPlatform {

bool cutWindowTo(QWindow* window, const QRegion& pixels) {
  if (window == nullptr || window->handle() == nullptr) return false;
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;
  std::vector<xcb_rectangle_t> rectangles;
  rectangles.reserve(static_cast<std::size_t>(pixels.rectCount()));
  // Sizes travel as 16 bits. Without the limit a width of 65536 would wrap to 0 and the rectangle
  // would vanish.
  constexpr int most = std::numeric_limits<std::uint16_t>::max();
  for (const QRect& rect : pixels) {
    rectangles.push_back({static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                          static_cast<std::uint16_t>(std::min(rect.width(), most)),
                          static_cast<std::uint16_t>(std::min(rect.height(), most))});
  }
  const auto id = static_cast<xcb_window_t>(window->winId());
  // The bounding shape says what shows; the clip shape keeps the window's painting inside it.
  for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_CLIP}) {
    // Setting replaces the former shape rather than adding to it, so zero rectangles leave an
    // empty shape. Unsorted makes no promise to the server about the rectangles' order.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
  }
  xcb_flush(connection);
  return true;
}

bool setWindowBackdrop(QWindow* window, const QImage& picture) {
  if (window == nullptr || window->handle() == nullptr) return false;
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Taking the picture away works at any depth, so it comes before the checks on pixel layout.
  if (picture.isNull()) {
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(connection);
    return true;
  }
  constexpr std::uint8_t depth = 24;
  // This waits for the server's answer, which is null if the request failed, for instance because
  // the window is gone.
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (geometry == nullptr) return false;
  // A background pixmap must have the window's own depth, else the server refuses it.
  const bool plain = geometry->depth == depth;
  std::free(geometry);
  // Pixels go over as this machine holds them: 32 bits each, lowest byte first.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Depth 24 says how many bits count, not how many are stored: a server may pack such pixels in
  // 24 bits or in 32. Only the latter matches the image's rows.
  bool wholeWords = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
    if (formats.data->depth == depth) wholeWords = formats.data->bits_per_pixel == 32;
  }
  // Tested before any pixmap is made, so there is nothing to free on this way out.
  if (!plain || !wholeWords || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
      std::endian::native != std::endian::little) {
    return false;
  }
  constexpr int largest = std::numeric_limits<std::uint16_t>::max();
  if (picture.width() > largest || picture.height() > largest) return false;
  // Four bytes a pixel, so the rows carry no padding and `bytesPerLine` is four times the width.
  const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::uint16_t>(pixels.width());
  const auto height = static_cast<std::uint16_t>(pixels.height());
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, depth, pixmap, id, width, height);
  const xcb_gcontext_t context = xcb_generate_id(connection);
  xcb_create_gc(connection, context, pixmap, 0, nullptr);
  // In bands of rows, each within the server's largest request.
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.bytesPerLine());
  // The server gives its limit in units of four bytes; 64 bytes are kept back for the request's
  // own header. A limit of 65535 units leaves 262076 bytes, which is 65 rows of a picture 1000
  // pixels wide.
  const std::size_t most = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 - 64;
  // At least one row, since a band of 0 would keep the loop below from advancing.
  const int band = static_cast<int>(std::max<std::size_t>(1, most / rowBytes));
  for (int top = 0; top < height; top += band) {
    // The last band takes what is left: with 65 rows to a band, a height of 200 goes over as 65,
    // 65, 65 and 5.
    const int rows = std::min(band, height - top);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context, width, static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top), 0, depth, static_cast<std::uint32_t>(rowBytes * rows),
                  pixels.constScanLine(top));
  }
  xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXMAP, &pixmap);
  // The window holds the pixmap for as long as it is its background.
  xcb_free_gc(connection, context);
  xcb_free_pixmap(connection, pixmap);
  xcb_flush(connection);
  return true;
}

}  // namespace VorellPlatform
