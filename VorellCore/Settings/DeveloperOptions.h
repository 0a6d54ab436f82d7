#pragma once

#include <string>
#include <vector>

namespace Vorell {

// The launch arguments every developer option is read from, program first.
// Shipping builds read none: the list is empty and no option is ever found.
const std::vector<std::string>& commandLineArguments();

// True when the list holds exactly this option; the first element is the program.
bool hasDeveloperOption(const std::string& option, const std::vector<std::string>& arguments);

}  // namespace Vorell
