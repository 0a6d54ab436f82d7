#pragma once

#include <optional>

namespace Vorell {

// A found update held back for a day before the user is reminded of it again. Moments are
// seconds against a fixed reference.
struct UpdateHeldBack {
  static constexpr double holdTime = 86400.0;

  bool isHeld = false;
  std::optional<double> dueAt;

  // Answers whether a new hold began; a second hold keeps the first due time.
  bool hold(double now);
  // Ends the hold only when the moment fits (active, with a window of ours) and nothing vetoes it.
  bool release(bool fitting, bool vetoed);
  // Once due, the due time moves a day on whether or not the reminder may show now.
  bool isDue(double now, bool capturing);
  void clear();

  friend bool operator==(const UpdateHeldBack&, const UpdateHeldBack&) = default;
};

}  // namespace Vorell
