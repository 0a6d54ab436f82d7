#pragma once

#include <cstdint>
#include <optional>

namespace Vorell {

// Which decoded frames of one kept stretch go into the edited video, and at what time. Frames
// come in the order they are shown, each with its time; the frame on show at the stretch's start
// is carried to that start (it may have begun before it), the frames after it keep their
// distance from the start, and a frame at or after the stretch's end belongs to what follows.
// Times are in any one integer unit.
class StretchFrames {
public:
  struct Decision {
    // Send the frame held so far, at the stretch's start on the edited timeline.
    bool releaseHeld = false;
    // Hold this frame as the one on show at the start, in place of any held before.
    bool holdThis = false;
    // Send this frame at this time of the edited timeline.
    std::optional<std::int64_t> sendAt;
    // This frame and all later ones lie past the stretch.
    bool finished = false;
  };

  // The stretch start...end of the recorded timeline, beginning at `editedStart` in the edit. A
  // frame at or before `shownAtStart` (never before `start`) may be the one on show at the start.
  StretchFrames(std::int64_t start, std::int64_t end, std::int64_t editedStart);
  StretchFrames(std::int64_t start, std::int64_t end, std::int64_t editedStart, std::int64_t shownAtStart);

  Decision take(std::int64_t time);
  // The stream ended: whether the held frame still goes out, at the stretch's start.
  bool finish();

  bool isFinished() const { return finished_; }

private:
  std::int64_t start_;
  std::int64_t end_;
  std::int64_t shownAtStart_;
  std::int64_t editedStart_;
  bool holding_ = false;
  bool finished_ = false;
  // The edited time of the last frame sent: a frame never goes out at or before it.
  std::optional<std::int64_t> lastSent_;
};

}  // namespace Vorell
