#pragma once

#include <string>

namespace VorellPlatform {

// "model, processor, N GB, system" of this computer, read at the call: the firmware's model,
// the first processor's model name, the memory, and the system's name and kernel.
std::string machineDescription();

// The system's load averages over 1, 5 and 15 minutes, "%.1f %.1f %.1f", or "unknown".
std::string loadAverageText();

}  // namespace VorellPlatform
