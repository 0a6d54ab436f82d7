#pragma once

#include <cstdint>

namespace Vorell::OverlayKeys {

// The three keys of an open selection, as stored key positions.
inline constexpr std::uint32_t wholeScreen = 3;       // F
inline constexpr std::uint32_t toggleMagnifier = 46;  // M
inline constexpr std::uint32_t cancel = 53;           // Esc

}  // namespace Vorell::OverlayKeys
