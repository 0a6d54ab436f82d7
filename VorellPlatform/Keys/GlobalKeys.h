#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VorellPlatform {

// System-wide key combinations: a combination grabbed here reaches the application
// whichever window has the keyboard. Every call and every press runs on the main
// thread.
class GlobalKeys {
public:
  using PressHandler = std::function<void(std::uint32_t id)>;

  // Grabs in the X session the application's windows live in; in a session without
  // X every grab is refused, and `unavailableReason` says why.
  static std::unique_ptr<GlobalKeys> forSession();

  virtual ~GlobalKeys() = default;

  // Empty when grabs can work here.
  virtual std::string unavailableReason() const = 0;
  // Grabs the combination under the id; false, holding nothing, when the session
  // refuses it (another client holds it, or the key has no place on this keyboard).
  // The id must not be held already.
  virtual bool grab(std::uint32_t id, Vorell::KeyCombo combo) = 0;
  // Releases the id's combination; nothing for an id not held.
  virtual void release(std::uint32_t id) = 0;
  // Called once for each press of a held combination (not again while it is held down).
  virtual void setPressHandler(PressHandler handler) = 0;
};

}  // namespace VorellPlatform
