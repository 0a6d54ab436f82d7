/*
 * Listens for raw button presses on a private X connection and turns them into calls on Qt's event
 * loop. The constructor connects, checks the input extension's version, selects the events and
 * only then hands the connection to a `Listener`. Until that handover each early return must close
 * the connection itself; afterwards the listener does. With no listener the watch stays idle.
 */
#include "VorellPlatform/Display/PointerPressWatch.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace VorellPlatform {

namespace {

constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 3;

}  // namespace

// Owns the connection and reads it whenever the socket notifier says that bytes have arrived.
class PointerPressWatch::Listener {
public:
  Listener(xcb_connection_t* connection, std::uint8_t opcode, std::function<void()> onPress)
      : connection_(connection),
        opcode_(opcode),
        onPress_(std::move(onPress)),
        notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
  }
  ~Listener() { xcb_disconnect(connection_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

private:
  // Empties the queue on each wake-up. One read can bring in several events, and any left in the
  // queue would wait until new bytes woke the notifier again.
  void readEvents() {
    bool pressed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The top bit only marks events sent by another client, so it is masked off before the type
      // is compared.
      if ((event->response_type & ~0x80) == XCB_GE_GENERIC) {
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        // Extensions share the generic event type and get their opcode from the server at run
        // time, so both opcode and event type must match before the cast below.
        if (generic->extension == opcode_ && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
          auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
          // Wheel steps arrive as presses of buttons 4 to 7; they are no click.
          if (press->detail == leftButton || press->detail == rightButton) pressed = true;
        }
      }
      // Each polled event is ours to free, whether it counted or not.
      std::free(event);
    }
    // A burst read at once is one moment for the listener.
    if (pressed && onPress_) onPress_();
  }

  xcb_connection_t* connection_;
  std::uint8_t opcode_;
  std::function<void()> onPress_;
  QSocketNotifier notifier_;
};

PointerPressWatch::PointerPressWatch(std::function<void()> onPress) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return;
  }
  // xcb caches this reply with the connection: it must not be freed, nor used once the connection
  // is closed.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
  // Raw events reach every client that asks only from version 2.1 on.
  auto* version =
      extension != nullptr && extension->present
          ? xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)
          : nullptr;
  // The server may answer with a lower version than the 2.2 asked for: 2.0 is refused, 2.1 and 2.2
  // pass.
  const bool usable = version != nullptr &&
                      (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
  std::free(version);
  if (!usable) {
    xcb_disconnect(connection);
    return;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  // The request reads the mask words straight after the header, so the two must lie together in
  // memory; the 1 is the number of such words.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  // Raw events are delivered only to root windows, hence the selection on the root.
  xcb_input_xi_select_events(connection, root, 1, &mask.head);
  xcb_flush(connection);
  listener_ = std::make_unique<Listener>(connection, extension->major_opcode, std::move(onPress));
}

PointerPressWatch::~PointerPressWatch() = default;

}  // namespace VorellPlatform
