#pragma once

#include <ctime>

namespace VorellPlatform {

// Seconds on the clock every time of a recording is read on: the system's monotonic clock,
// which the sound server's timing uses too and which no change of the wall clock moves.
inline double hostSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace VorellPlatform
