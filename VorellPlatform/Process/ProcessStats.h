#pragma once

#include <cstdint>
#include <optional>

namespace VorellPlatform {

// What this process uses of the computer, read at the call.
struct ProcessStats {
  // Memory the process alone holds: its anonymous and shared-memory pages in memory and what
  // of it is swapped out. Mapped files the system can drop are left out, so the figure moves
  // with what the program allocates, not with the libraries it loads.
  std::int64_t memoryBytes = 0;
  // Processor time of every thread, user and system.
  double processorSeconds = 0;

  // Nothing when the system's own figures cannot be read.
  static std::optional<ProcessStats> read();
};

}  // namespace VorellPlatform
