#pragma once

#include "VorellCore/Marks/RGBAColor.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell::ColorPalette {

// The swatch row; white has no swatch of its own.
inline constexpr std::array<RGBAColor, 5> presets{MarkColor::red, MarkColor::yellow, MarkColor::green, MarkColor::blue,
                                                  MarkColor::black};
inline constexpr std::size_t recentLimit = 8;

// The palette grid: vivid, deep, light and grey rows of eight colours.
const std::vector<std::vector<RGBAColor>>& swatchRows();

// "#RRGGBB" in upper case; alpha is not written.
std::string hexText(const RGBAColor& color);
// Accepts "#RRGGBB", "RRGGBB" and the three-digit forms, either case, blanks around.
std::optional<RGBAColor> colorFromHex(std::string_view text);
// The colours used lately after the user picked `color`, most recent first.
std::vector<RGBAColor> remember(const RGBAColor& color, const std::vector<RGBAColor>& recent);

}  // namespace Vorell::ColorPalette
