#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace Vorell {

// Where a recording session stands. The coordinator changes it only through `next`.
class RecordingPhase {
public:
  enum Value {
    ready,      // the area can still be moved, resized or set to a standard size
    countdown,  // the numbers run over the area; it can no longer be changed
    recording,  // frames and sound are written
    paused,     // the recorder runs but nothing is written
    finished,   // stop was asked for; the file is being finished and saved
    cancelled,  // the session is thrown away with whatever was written
  };

  enum class Event { record, countdownFinished, togglePause, stop, restart, cancel };

  constexpr RecordingPhase(Value value) : value_(value) {}
  constexpr Value value() const { return value_; }

  // The phase an event leads to, or none when the event does not apply: then nothing changes.
  // The countdown setting counts only for `record` while ready.
  static std::optional<RecordingPhase> next(RecordingPhase phase, Event event, bool countdownOn);

  // Recording or paused.
  bool isCapturing() const { return value_ == recording || value_ == paused; }
  // Ready or counting down.
  bool isPreparing() const { return value_ == ready || value_ == countdown; }

  friend constexpr bool operator==(RecordingPhase, RecordingPhase) = default;

private:
  Value value_;
};

}  // namespace Vorell

template <>
struct std::hash<Vorell::RecordingPhase> {
  std::size_t operator()(Vorell::RecordingPhase phase) const noexcept {
    return std::hash<int>()(static_cast<int>(phase.value()));
  }
};
