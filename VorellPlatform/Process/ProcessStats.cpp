/*
 * Adds up three memory figures from /proc/self/status and takes the processor time from getrusage.
 * When either source fails the result is nullopt, so no half-filled figures get out.
 */
#include "VorellPlatform/Process/ProcessStats.h"

#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace VorellPlatform {

std::optional<ProcessStats> ProcessStats::read() {
  ProcessStats stats;
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return std::nullopt;
  // The colon is part of each name, so a longer field name with the same beginning cannot match.
  constexpr std::array<std::string_view, 3> counted = {"RssAnon:", "RssShmem:", "VmSwap:"};
  std::array<char, 256> line{};
  int found = 0;
  while (std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
    for (const auto name : counted) {
      if (std::strncmp(line.data(), name.data(), name.size()) != 0) continue;
      long long kibibytes = 0;
      if (std::sscanf(line.data() + name.size(), "%lld", &kibibytes) == 1) {
        // The kernel states these fields in units of 1024 bytes: 300 and 20 add up to 327,680
        // bytes.
        stats.memoryBytes += kibibytes * 1024;
        ++found;
      }
    }
  }
  std::fclose(status);
  // Without swap configured the kernel still writes VmSwap; anonymous pages are always there.
  if (found == 0) return std::nullopt;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  // Joins whole seconds and microseconds: 2 and 500,000 make 2.5.
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  stats.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return stats;
}

}  // namespace VorellPlatform
