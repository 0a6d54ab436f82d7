/*
 * Remembers the root positions of recent pointer events in a ring of 128 records and looks them up
 * by server time. followPointerEvents installs one filter on the application, and until that
 * succeeds lookups return an empty list. The filter notes both core and input extension events,
 * then returns false so that Qt still handles them. Nothing locks the ring, so recording and
 * lookup must stay on one thread.
 */
#include "VorellPlatform/Capture/PointerTrail.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace VorellPlatform {

namespace {

// The value is 16.16 fixed point, so 98304 becomes 1.5.
double fromFixed(xcb_input_fp1616_t value) {
  return static_cast<double>(value) / 65536.0;
}

class PointerEvents final : public QAbstractNativeEventFilter {
public:
  explicit PointerEvents(std::uint8_t inputOpcode) : inputOpcode_(inputOpcode) {}

  struct Record {
    unsigned long time = 0;
    QPointF root;
  };
  // The last few events: Qt delivers a mouse event at most a few turns after it came.
  std::array<Record, 128> recent{};
  std::size_t next = 0;
  std::size_t count = 0;

  // Once the ring is full, next wraps to 0 and overwrites the oldest record while count stays at
  // 128.
  void note(unsigned long time, QPointF root) {
    recent[next] = Record{time, root};
    next = (next + 1) % recent.size();
    count = std::min(count + 1, recent.size());
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it lets such events match too.
    switch (event->response_type & ~0x80) {
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY: {
        // The three core events share their layout.
        const auto* core = reinterpret_cast<const xcb_button_press_event_t*>(event);
        note(core->time, QPointF(core->root_x, core->root_y));
        break;
      }
      case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // Other extensions also send generic events, and their type numbers may coincide, so the
        // opcode is compared first. Zero means the extension is absent.
        if (inputOpcode_ == 0 || generic->extension != inputOpcode_) break;
        if (generic->event_type != XCB_INPUT_BUTTON_PRESS && generic->event_type != XCB_INPUT_BUTTON_RELEASE &&
            generic->event_type != XCB_INPUT_MOTION) {
          break;
        }
        // Press, release and motion share the device event's layout.
        const auto* device = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
        note(device->time, QPointF(fromFixed(device->root_x), fromFixed(device->root_y)));
        break;
      }
      default:
        break;
    }
    return false;
  }

private:
  std::uint8_t inputOpcode_;
};

PointerEvents* trail = nullptr;

std::uint8_t inputExtensionOpcode(xcb_connection_t* connection) {
  constexpr char name[] = "XInputExtension";
  auto* reply = xcb_query_extension_reply(
      connection, xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint8_t opcode = reply != nullptr && reply->present ? reply->major_opcode : 0;
  std::free(reply);
  return opcode;
}

}  // namespace

std::vector<QPointF> pointerRootPositionsAt(unsigned long time) {
  std::vector<QPointF> positions;
  if (trail == nullptr) return positions;
  // Matches come in slot order, not by age: after 130 events slots 0 and 1 hold the newest and
  // slot 2 the oldest.
  for (std::size_t index = 0; index < trail->count; ++index) {
    const auto& record = trail->recent[index];
    if (record.time == time) positions.push_back(record.root);
  }
  return positions;
}

void followPointerEvents() {
  // A call made too early leaves trail null, so a later one can still start recording.
  if (trail != nullptr || QCoreApplication::instance() == nullptr) return;
  auto* connection = applicationConnection();
  if (connection == nullptr) return;
  // Lives as long as the process: the application keeps a pointer to its filter.
  trail = new PointerEvents(inputExtensionOpcode(connection));
  QCoreApplication::instance()->installNativeEventFilter(trail);
}

}  // namespace VorellPlatform
