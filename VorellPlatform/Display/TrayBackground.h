#pragma once

#include <cstdint>
#include <optional>

namespace VorellPlatform {

// Whether the XEmbed tray that holds the icon window shows a dark background, so that the icon
// can be drawn to be read on it. The tray manager's own colours (`_NET_SYSTEM_TRAY_COLORS`)
// name the ink it wants; else the pixels the tray shows around the icon tell. None without X,
// while the icon is not embedded, or when the tray shows nothing but the icon.
std::optional<bool> trayBackgroundIsDark(std::uintptr_t iconWindow);

// Whether a colour of 16-bit channels is dark to the eye (its relative luminance).
bool isDarkColour(std::uint16_t red, std::uint16_t green, std::uint16_t blue);

}  // namespace VorellPlatform
