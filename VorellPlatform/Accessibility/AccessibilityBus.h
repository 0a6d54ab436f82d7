#pragma once

#include <optional>

namespace VorellPlatform {

// The session's switch for assistive technologies (the accessibility bus's
// "IsEnabled" status). While it is off, applications do not publish their window
// parts, so nothing can be picked by position.
namespace AccessibilityBus {

// None when the session bus or the accessibility bus cannot be asked.
std::optional<bool> isEnabled();
// Switches it on; false when the session does not let us.
bool enable();

}  // namespace AccessibilityBus
}  // namespace VorellPlatform
