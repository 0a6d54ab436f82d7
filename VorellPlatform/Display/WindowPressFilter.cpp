/*
 * Installs a native event filter on the application that picks left-button presses on one window
 * out of the X event stream and offers them to a callback. The constructor asks the server for the
 * X input extension's opcode and passes it to `Filter`, which recognises both core and extension
 * presses. Without an X connection no filter is made and the object stays idle.
 */
#include "VorellPlatform/Display/WindowPressFilter.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace VorellPlatform {

class WindowPressFilter::Filter final : public QAbstractNativeEventFilter {
public:
  Filter(std::uint8_t inputOpcode, std::function<std::uintptr_t()> window, std::function<bool()> onPress)
      : inputOpcode_(inputOpcode), window_(std::move(window)), onPress_(std::move(onPress)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    // The application object may already be gone at this point, and then there is nothing to
    // remove the filter from.
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events that another client sent: 0x84 becomes 4, a button press.
    const std::uint8_t type = event->response_type & ~0x80;
    // Qt takes the pointer through the X input extension where the server has it, else
    // through the core events.
    if (type == XCB_BUTTON_PRESS) {
      auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
      // The order matters: `onPress_` runs only after button and window have matched, and its
      // answer decides whether Qt still sees the press.
      return press->detail == XCB_BUTTON_INDEX_1 && isOnWindow(press->event) && onPress_();
    }
    // Extension events share one generic type, so the opcode, which the server assigns, tells
    // whose event it is. An opcode of 0 means no extension.
    if (type == XCB_GE_GENERIC && inputOpcode_ != 0) {
      auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      if (generic->extension != inputOpcode_ || generic->event_type != XCB_INPUT_BUTTON_PRESS) return false;
      auto* press = reinterpret_cast<xcb_input_button_press_event_t*>(event);
      return press->detail == XCB_BUTTON_INDEX_1 && isOnWindow(press->event) && onPress_();
    }
    return false;
  }

private:
  bool isOnWindow(xcb_window_t pressed) const {
    // Asked anew at each press, since the window may change. An empty `onPress_` fails the test
    // too, because calling it would throw.
    const std::uintptr_t window = window_ ? window_() : 0;
    return window != 0 && pressed == window && onPress_;
  }

  std::uint8_t inputOpcode_;
  std::function<std::uintptr_t()> window_;
  std::function<bool()> onPress_;
};

WindowPressFilter::WindowPressFilter(std::function<std::uintptr_t()> window, std::function<bool()> onPress) {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return;
  const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
  const std::uint8_t opcode = input != nullptr && input->present ? input->major_opcode : 0;
  filter_ = std::make_unique<Filter>(opcode, std::move(window), std::move(onPress));
}

// Defined here because `unique_ptr` needs the complete `Filter` to delete it.
WindowPressFilter::~WindowPressFilter() = default;

}  // namespace VorellPlatform
