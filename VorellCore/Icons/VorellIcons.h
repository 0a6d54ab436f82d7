#pragma once

#include "VorellCore/Icons/IconArt.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vorell::VorellIcons {

// The application's own icon of that exact name ("vorell.capture"), or null when
// the set has none; the set is built once, on first use from any thread.
const IconArt* named(std::string_view name);

// Every name of the set in alphabetical order.
std::vector<std::string> names();

}  // namespace Vorell::VorellIcons

namespace Vorell {

// The gear outline: four points per tooth, the first tooth pointing up.
std::string gearIconPath(int teethCount, double centerX, double centerY, double outerRadius, double innerRadius);

}  // namespace Vorell
