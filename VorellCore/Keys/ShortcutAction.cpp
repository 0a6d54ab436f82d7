/*
 * Looks up each action's scope, storage key and built-in combination. Everything except the key's
 * text depends on the enum's numeric order.
 */
#include "VorellCore/Keys/ShortcutAction.h"

namespace Vorell {

namespace {

// Two parallel tables in case order, as the built-in combinations are listed.
constexpr std::array<std::uint32_t, 15> defaultKeyCodes{0, 15, 49, 2, 2, 7, 46, 4, 24, 27, 29, 29, 33, 30, 31};
// Values are sums of modifier bits: zoomToFit, at index 11, has 12 = 4 + 8 and key code 29, hence
// Ctrl+Shift+0.
constexpr std::array<std::int64_t, 15> defaultModifiers{3, 3, 5, 5, 3, 3, 3, 3, 8, 8, 8, 12, 8, 8, 12};

}  // namespace

bool isGlobal(ShortcutAction action) {
  // toggleLauncher is 7 and zoomIn is 8, so a new global action must be inserted before zoomIn.
  return static_cast<int>(action) < 8;
}

std::string defaultsKey(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::imageCapture:
      return "imageCaptureHotkey";
    case ShortcutAction::videoCapture:
      return "videoCaptureHotkey";
    default:
      return "shortcut." + std::string(rawValue(action));
  }
}

KeyCombo defaultCombo(ShortcutAction action) {
  auto index = static_cast<size_t>(action);
  return KeyCombo{defaultKeyCodes[index], KeyCombo::Modifiers(defaultModifiers[index])};
}

}  // namespace Vorell
