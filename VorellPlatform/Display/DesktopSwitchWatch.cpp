#include "VorellPlatform/Display/DesktopSwitchWatch.h"

#include "VorellPlatform/Display/ApplicationConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace VorellPlatform {

class DesktopSwitchWatch::Filter final : public QAbstractNativeEventFilter {
public:
  Filter(xcb_window_t root, xcb_atom_t activeWindow, xcb_atom_t currentDesktop, std::function<void()> onSwitch)
      : root_(root), activeWindow_(activeWindow), currentDesktop_(currentDesktop), onSwitch_(std::move(onSwitch)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (property->window != root_) return false;
    if (property->atom != activeWindow_ && property->atom != currentDesktop_) return false;
    // Others (Qt among them) read the same notification, so it is never swallowed.
    if (onSwitch_) onSwitch_();
    return false;
  }

private:
  xcb_window_t root_;
  xcb_atom_t activeWindow_;
  xcb_atom_t currentDesktop_;
  std::function<void()> onSwitch_;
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

  filter_ = std::make_unique<Filter>(root, internAtom(connection, "_NET_ACTIVE_WINDOW"),
                                     internAtom(connection, "_NET_CURRENT_DESKTOP"), std::move(onSwitch));
}

DesktopSwitchWatch::~DesktopSwitchWatch() = default;

}  // namespace VorellPlatform
