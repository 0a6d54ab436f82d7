#pragma once

#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace VorellTest {

// A plain window of one colour on the X screen, on a connection of its own; it stands exactly
// where it is put, above the others, and the server paints it at once when its colour changes.
class ColourWindow {
public:
  ColourWindow(const QRect& area, std::uint32_t rgb) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {rgb, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    waitForServer();
  }
  ~ColourWindow() {
    if (window_) xcb_destroy_window(connection_, window_);
    waitForServer();
    xcb_disconnect(connection_);
  }
  ColourWindow(const ColourWindow&) = delete;
  ColourWindow& operator=(const ColourWindow&) = delete;

  bool shown() const { return window_ != 0; }
  std::uint32_t id() const { return window_; }
  void setColour(std::uint32_t rgb) {
    xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
    waitForServer();
  }
  void moveTo(const QPoint& place) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y())};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    waitForServer();
  }

private:
  void waitForServer() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t window_ = 0;
};

}  // namespace VorellTest
