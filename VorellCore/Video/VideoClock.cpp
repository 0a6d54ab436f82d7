/*
 * Formats times as clock text whose shape depends on a reference length, not on the time itself.
 * The fields come from one whole count of seconds or tenths, so rounding carries through all of
 * them.
 */
#include "VorellCore/Video/VideoClock.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace Vorell::VideoClock {

namespace {

// Tenths of a second, halves away from zero; callers pass finite times.
std::int64_t tenthsOf(double seconds) {
  return static_cast<std::int64_t>(std::round(seconds * 10));
}

}  // namespace

std::string text(std::int64_t seconds, double reference) {
  // Negative times show as zero.
  if (seconds < 0) seconds = 0;
  char buffer[64];
  if (reference >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64, seconds / 60, seconds % 60);
  }
  return buffer;
}

std::string textWithTenths(double time, double reference) {
  const std::int64_t tenths = tenthsOf(time < 0 ? 0 : time);
  const std::int64_t referenceTenths = tenthsOf(reference < 0 ? 0 : reference);
  const std::int64_t allMinutes = tenths / 600;
  // Rounding came first: 59.96 s is 600 tenths, giving 1:00.0 and never 0:60.0.
  const std::int64_t seconds = tenths / 10 - 60 * allMinutes;
  char buffer[80];
  // A reference of 3599.96 s rounds to 36000 tenths and gets hours here, while `text` compares it
  // unrounded.
  if (referenceTenths < 36000) {
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ".%" PRId64, allMinutes, seconds, tenths % 10);
  } else {
    const std::int64_t hours = tenths / 36000;
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%" PRId64, hours,
                  allMinutes - 60 * hours, seconds, tenths % 10);
  }
  return buffer;
}

}  // namespace Vorell::VideoClock
