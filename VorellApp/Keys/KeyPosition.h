#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace Vorell {

// A pressed key's position in the stored numbering: from the key code the server gave (X and
// XWayland number keys as the kernel does, plus 8), so that a key is the same key on every
// layout; from the key Qt names when the event has no such code (a synthetic event). None for a
// key that has no position in the numbering.
std::optional<std::uint32_t> keyPosition(const QKeyEvent& event);

// Modifier keys pressed alone (Ctrl, Alt, Shift, Super, the locks): they make no combination.
bool isModifierKey(int qtKey);

}  // namespace Vorell
