#pragma once

#include <chrono>
#include <cmath>
#include <optional>

namespace Vorell {

// Whether the application came to the front by its own asking, and when: the update
// reminders hold back while it did. Moments are seconds against a fixed reference.
struct OwnComingForward {
  static constexpr double window = 2.0;

  // Asked to come forward while another application was active, and not left since.
  bool whileAway = false;
  std::optional<double> askedAt;

  void noteAsked(bool isActive, double at) {
    askedAt = at;
    if (!isActive) whileAway = true;
  }
  void clearAway() { whileAway = false; }
  // Either direction counts, so a clock set back still finds the asking recent.
  bool isOwn(double now) const { return whileAway || (askedAt && std::abs(now - *askedAt) <= window); }

  friend bool operator==(const OwnComingForward&, const OwnComingForward&) = default;

  // The wall clock in the record's unit.
  static double clockNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace Vorell
