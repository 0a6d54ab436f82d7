#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace VorellPlatform {

// Sees the left-button presses the X server sends to one window of the application before Qt
// handles them. Qt drops a press on a window that a modal dialog blocks (the tray icon's,
// while a dialog asks something), though the user meant it; `onPress` answers true to take
// the press, false to leave it to Qt. `window` names the window at the time of the press (0:
// none). Does nothing without X.
class WindowPressFilter {
public:
  WindowPressFilter(std::function<std::uintptr_t()> window, std::function<bool()> onPress);
  ~WindowPressFilter();
  WindowPressFilter(const WindowPressFilter&) = delete;
  WindowPressFilter& operator=(const WindowPressFilter&) = delete;

private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace VorellPlatform
