#pragma once

#include <chrono>
#include <optional>

namespace Vorell {

// Whether the application came to the front by its own asking, and when: the update
// reminders hold back while it did.
struct OwnComingForward {
  using Clock = std::chrono::system_clock;

  // Asked to come forward while another application was active, and not left since.
  bool whileAway = false;
  std::optional<Clock::time_point> askedAt;

  void noteRequest(bool wasActive, Clock::time_point at) {
    askedAt = at;
    if (!wasActive) whileAway = true;
  }
  void noteLeftActive() { whileAway = false; }
};

}  // namespace Vorell
