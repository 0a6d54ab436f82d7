#pragma once

#include <optional>
#include <string_view>

namespace Vorell {

// What a double click on a window's title band does.
enum class TitleBarDoubleClick { zoom, minimize, nothing };

// The key the desktop's choice is stored under where a desktop keeps one.
inline constexpr std::string_view titleBarDoubleClickDefaultsKey = "AppleActionOnDoubleClick";

// "Minimize" minimises, "None" does nothing; anything else, or no value, zooms.
TitleBarDoubleClick titleBarDoubleClickSetting(std::optional<std::string_view> text);

// The action of this desktop. Linux desktops keep no value under that key that
// an application can read, so the title band takes the unset choice: zoom.
TitleBarDoubleClick desktopTitleBarDoubleClick();

}  // namespace Vorell
