#pragma once

#include <QtGlobal>

#include <memory>

namespace VorellPlatform {

// Holds the pointer and the keyboard for the application's own windows while a
// choice is made on the screen, so that no other window sees a press or a key.
// Events over the application's windows still reach them as usual; every other
// event goes to the grabbing window. Released when destroyed, and the keyboard focus
// goes back to the window that had it before, when that window still exists.
class InputGrab {
public:
  // window is an X window of this application. Each half may fail on its own (another
  // client holds a grab); the grab then holds only what it got. None without an X
  // session, where no other application can be kept out.
  static std::unique_ptr<InputGrab> take(quint64 window);
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  bool holdsPointer() const { return pointer_; }
  bool holdsKeyboard() const { return keyboard_; }
  // Keys go to this window from now on (the overlay under the pointer).
  void moveKeyboardTo(quint64 window);

private:
  InputGrab() = default;

  bool pointer_ = false;
  bool keyboard_ = false;
  quint64 previousFocus_ = 0;
};

}  // namespace VorellPlatform
