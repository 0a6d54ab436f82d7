#pragma once

#include <functional>
#include <memory>

namespace VorellPlatform {

// Tells when another window becomes the active one, the active window's state changes (it goes
// full screen or leaves it) or the desktop switches to another workspace, as the window manager
// announces them on the root window and the active window. The calls come through the
// application's own X connection, on the main thread.
class DesktopSwitchWatch {
public:
  explicit DesktopSwitchWatch(std::function<void()> onSwitch);
  ~DesktopSwitchWatch();
  DesktopSwitchWatch(const DesktopSwitchWatch&) = delete;
  DesktopSwitchWatch& operator=(const DesktopSwitchWatch&) = delete;

  // False in a session without X, where nothing is watched.
  bool isWatching() const { return filter_ != nullptr; }

private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace VorellPlatform
