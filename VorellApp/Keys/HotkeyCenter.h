#pragma once

#include "VorellPlatform/Keys/GlobalKeys.h"
#include "VorellCore/Keys/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Vorell {

// The application's system-wide hot keys. Each part that needs some registers them
// under its own identifiers with a closure and unregisters them when done; a press
// runs the closure on the main thread.
class HotkeyCenter {
public:
  // Fixed, distinct ids across the whole application.
  enum class Identifier : std::uint32_t {
    imageCapture = 1,
    videoCapture = 2,
    delayedCapture = 3,
    delayCancel = 4,
    grabText = 5,
    captureAndMarkUp = 6,
    toggleLauncher = 7,
    overlayCancel = 10,
    overlayWholeScreen = 11,
    overlayToggleMagnifier = 12,
    recordToggle = 20,
    recordCancel = 21,
    screenDraw = 22,
    // Escape while the tray's command panel shows, which never holds the keyboard.
    panelCancel = 30,
  };
  static std::optional<Identifier> identifier(std::uint32_t rawValue);

  // Over the keys of this session.
  HotkeyCenter();
  explicit HotkeyCenter(std::unique_ptr<VorellPlatform::GlobalKeys> keys);
  ~HotkeyCenter();
  HotkeyCenter(const HotkeyCenter&) = delete;
  HotkeyCenter& operator=(const HotkeyCenter&) = delete;

  // Replaces whatever the identifier held. False when the session refuses the
  // combination (most often another application holds it); then the identifier holds
  // nothing and the caller reports it. Plain keys are allowed: the overlay takes Esc.
  bool registerHotkey(std::uint32_t keyCode, KeyCombo::Modifiers modifiers, Identifier identifier,
                      std::function<void()> handler);
  void unregister(Identifier identifier);
  void unregisterAllHotkeys();

  bool isRegistered(Identifier identifier) const;
  // Empty when this session lets the application hold global keys at all; otherwise why
  // not, and every registration is refused for that reason rather than a clash.
  std::string unavailableReason() const { return keys_->unavailableReason(); }

  // What a press of the id does: runs its closure, when there is one.
  void handleHotkeyPress(std::uint32_t id);

private:
  std::unique_ptr<VorellPlatform::GlobalKeys> keys_;
  std::set<std::uint32_t> references_;
  std::map<std::uint32_t, std::function<void()>> handlers_;
};

}  // namespace Vorell
