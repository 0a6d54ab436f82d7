#include "VorellPlatform/Display/DesktopSwitchWatch.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace VorellPlatform {

namespace {

// Adds property changes to what this connection asks of a window, keeping the rest; whether
// they were added (false when they were asked for already, or the window is gone).
bool addPropertyChanges(xcb_connection_t* connection, xcb_window_t window) {
  auto* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  if (attributes == nullptr) return false;
  const std::uint32_t mask = attributes->your_event_mask;
  std::free(attributes);
  if (mask & XCB_EVENT_MASK_PROPERTY_CHANGE) return false;
  const std::uint32_t wanted = mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &wanted);
  xcb_flush(connection);
  return true;
}

void removePropertyChanges(xcb_connection_t* connection, xcb_window_t window) {
  auto* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  if (attributes == nullptr) return;
  const std::uint32_t mask = attributes->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
}

}  // namespace

class DesktopSwitchWatch::Filter final : public QAbstractNativeEventFilter {
public:
  Filter(xcb_connection_t* connection, xcb_window_t root, std::function<void()> onSwitch)
      : connection_(connection),
        root_(root),
        activeWindow_(internAtom(connection, "_NET_ACTIVE_WINDOW")),
        currentDesktop_(internAtom(connection, "_NET_CURRENT_DESKTOP")),
        windowState_(internAtom(connection, "_NET_WM_STATE")),
        onSwitch_(std::move(onSwitch)) {
    followActiveWindow();
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    if (added_) removePropertyChanges(connection_, followed_);
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (property->window == root_) {
      if (property->atom != activeWindow_ && property->atom != currentDesktop_) return false;
      if (property->atom == activeWindow_) followActiveWindow();
    } else if (property->window != followed_ || property->atom != windowState_) {
      return false;
    }
    // Others (Qt among them) read the same notification, so it is never swallowed.
    if (onSwitch_) onSwitch_();
    return false;
  }

private:
  // The active window can go full screen, or leave it, while it stays active; its state is
  // watched as long as it is the active one.
  void followActiveWindow() {
    xcb_window_t active = XCB_WINDOW_NONE;
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
      active = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    // The same number may name a new window: the window manager can keep naming a closed
    // window active, and the server hands its number out again.
    if (active == followed_ && added_) return;
    if (added_) removePropertyChanges(connection_, followed_);
    followed_ = active;
    added_ = active != XCB_WINDOW_NONE && addPropertyChanges(connection_, active);
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t activeWindow_;
  xcb_atom_t currentDesktop_;
  xcb_atom_t windowState_;
  std::function<void()> onSwitch_;
  xcb_window_t followed_ = XCB_WINDOW_NONE;
  // Whether this watch asked for the followed window's property changes (a window of our
  // own has them asked for already, by Qt, and keeps them).
  bool added_ = false;
};

DesktopSwitchWatch::DesktopSwitchWatch(std::function<void()> onSwitch) {
  xcb_connection_t* connection = applicationConnection();
  if (connection == nullptr) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  // A client has one event mask per window: add property changes to whatever this
  // connection already asked of the root, so Qt's own selection stays.
  auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
  if (attributes == nullptr) return;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
  std::free(attributes);
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);

  filter_ = std::make_unique<Filter>(connection, root, std::move(onSwitch));
}

DesktopSwitchWatch::~DesktopSwitchWatch() = default;

}  // namespace VorellPlatform
