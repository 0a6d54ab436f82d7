#pragma once

#include <functional>
#include <memory>

namespace VorellPlatform {

// Tells every left or right button press anywhere on the display, whichever client the
// press goes to, without taking it from that client. It listens on a connection of its
// own for the X input extension's raw presses at the root window. The calls come on the
// main thread.
class PointerPressWatch {
public:
  explicit PointerPressWatch(std::function<void()> onPress);
  ~PointerPressWatch();
  PointerPressWatch(const PointerPressWatch&) = delete;
  PointerPressWatch& operator=(const PointerPressWatch&) = delete;

  // False without X or without a server that sends raw presses; nothing is told then.
  bool isWatching() const { return listener_ != nullptr; }

private:
  class Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace VorellPlatform
