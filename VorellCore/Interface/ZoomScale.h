#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Vorell {

// Which modifier makes the editor's scroll wheel zoom.
enum class WheelZoom { option, command, always };

std::string_view rawValue(WheelZoom zoom);
std::optional<WheelZoom> wheelZoomFromRaw(std::string_view raw);
inline constexpr std::array<WheelZoom, 3> allWheelZooms{WheelZoom::option, WheelZoom::command, WheelZoom::always};

namespace ZoomScale {
// The editor wheel's zoom steps in percent.
inline constexpr std::array<int, 4> wheelSteps{5, 10, 15, 25};
}  // namespace ZoomScale

}  // namespace Vorell
