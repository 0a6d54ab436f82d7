#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// The words a report line about the computer begins with.
inline constexpr const char* machineLinePrefix = "Machine: ";

// "model, processor, N GB, system": an empty model or processor reads "unknown", the memory
// is whole gibibytes rounded down.
std::string machineDescriptionText(const std::string& model, const std::string& processor, std::uint64_t memoryBytes,
                                   const std::string& systemVersion);

// The first processor's "model name" in /proc/cpuinfo's text; empty when it has none.
std::string processorNameFromCpuinfo(std::string_view cpuinfo);

// MemTotal of /proc/meminfo's text in bytes; 0 when it cannot be read.
std::uint64_t memoryBytesFromMeminfo(std::string_view meminfo);

// The load averages over 1, 5 and 15 minutes as "%.1f %.1f %.1f"; "unknown" without them.
std::string loadAverageTextFrom(const std::optional<std::array<double, 3>>& averages);

}  // namespace Vorell
