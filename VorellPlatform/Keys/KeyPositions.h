#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include <cstdint>
#include <optional>

namespace VorellPlatform {

// Where a stored key code sits on a Linux keyboard. Stored combinations name keys by
// position, so they go through the kernel's input-event codes, which name the same
// positions; X servers on evdev or libinput (and XWayland) number keys as those codes
// plus 8.
namespace KeyPositions {

std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode);
std::optional<std::uint32_t> keyCodeForEvdev(std::uint32_t evdevCode);

std::optional<std::uint8_t> x11Keycode(std::uint32_t keyCode);
std::optional<std::uint32_t> keyCodeForX11(std::uint8_t x11Keycode);

// The X modifier mask of a combination: Ctrl is Control, Alt is Mod1, Super is Mod4.
// Bits that name no modifier are left out.
std::uint16_t x11Modifiers(Vorell::KeyCombo::Modifiers modifiers);

}  // namespace KeyPositions
}  // namespace VorellPlatform
