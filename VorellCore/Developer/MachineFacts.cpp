/*
 * Turns facts about the computer into report text. The functions work on text and values handed to
 * them and open no files themselves. The processor and memory readers both find their line through
 * procValue, then convert what it gives.
 */
#include "VorellCore/Developer/MachineFacts.h"

#include <charconv>
#include <cstdio>

namespace Vorell {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The value of the first "name : value" line of a /proc text, trimmed.
std::optional<std::string_view> procValue(std::string_view text, std::string_view name) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a line feed; it then runs to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == name) {
      return trimmed(line.substr(colon + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

// The shift by 30 divides by 1,073,741,824 and drops the rest: 16,700,000,000 bytes reads "15 GB".
std::string machineDescriptionText(const std::string& model, const std::string& processor, std::uint64_t memoryBytes,
                                   const std::string& systemVersion) {
  return (model.empty() ? std::string("unknown") : model) + ", " +
         (processor.empty() ? std::string("unknown") : processor) + ", " + std::to_string(memoryBytes >> 30) + " GB, " +
         systemVersion;
}

std::string processorNameFromCpuinfo(std::string_view cpuinfo) {
  return std::string(procValue(cpuinfo, "model name").value_or(std::string_view{}));
}

std::uint64_t memoryBytesFromMeminfo(std::string_view meminfo) {
  const auto value = procValue(meminfo, "MemTotal");
  if (!value) return 0;
  std::uint64_t kibibytes = 0;
  // Parsing stops at the first character that is no digit, and the rest must be the unit: "16384
  // kB" leaves " kB" and gives 16,777,216 bytes.
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), kibibytes);
  if (error != std::errc() || trimmed(std::string_view(end, value->data() + value->size() - end)) != "kB") return 0;
  // A larger number would lose its top bits in the shift below, so it counts as unreadable.
  if (kibibytes > (UINT64_MAX >> 10)) return 0;
  return kibibytes << 10;
}

std::string loadAverageTextFrom(const std::optional<std::array<double, 3>>& averages) {
  if (!averages) return "unknown";
  char text[96];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f", (*averages)[0], (*averages)[1], (*averages)[2]);
  return text;
}

}  // namespace Vorell
