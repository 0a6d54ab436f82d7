#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Vorell {

// Failed background looks in a row, and how long to wait before the next try.
struct LookAnew {
  static constexpr std::array<double, 2> waits{600.0, 3600.0};

  std::int64_t failures = 0;

  LookAnew() = default;
  explicit LookAnew(std::int64_t failureCount) : failures(failureCount < 0 ? 0 : failureCount) {}

  // Counts a failure and answers the wait in seconds; absent once the ladder is spent.
  std::optional<double> nextWait();
  void reset() { failures = 0; }

  friend bool operator==(const LookAnew&, const LookAnew&) = default;
};

}  // namespace Vorell
