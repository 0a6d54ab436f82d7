#pragma once

#include "VorellPlatform/Keys/GlobalKeys.h"

#include <map>

struct xcb_connection_t;

namespace VorellPlatform {

// Global keys as passive key grabs on the X root window. A combination is grabbed
// once for each state of Caps Lock and Num Lock, so it works whichever is on; the
// presses arrive through the application's own X connection, on the main thread.
// One combination is held at most once in the whole process, as the X server keeps
// only one grab per client and combination.
class X11GlobalKeys final : public GlobalKeys {
public:
  explicit X11GlobalKeys(xcb_connection_t* connection);
  ~X11GlobalKeys() override;
  X11GlobalKeys(const X11GlobalKeys&) = delete;
  X11GlobalKeys& operator=(const X11GlobalKeys&) = delete;

  std::string unavailableReason() const override { return {}; }
  bool grab(std::uint32_t id, Vorell::KeyCombo combo) override;
  void release(std::uint32_t id) override;
  void setPressHandler(PressHandler handler) override { handler_ = std::move(handler); }

  // A keyboard grab of the application has ended: a key let go while it held the
  // keyboard may have sent its release to another client, so every held key that is
  // up now counts as released. Without this the next press would pass for a repeat.
  static void forgetKeysNoLongerDown(xcb_connection_t* connection);

  // The registry's way back in when one of this object's combinations is pressed.
  void deliverPress(std::uint32_t id);

private:
  xcb_connection_t* connection_;
  PressHandler handler_;
};

}  // namespace VorellPlatform
