#include "VorellCore/Video/StretchFrames.h"

#include <algorithm>

namespace Vorell {

StretchFrames::StretchFrames(std::int64_t start, std::int64_t end, std::int64_t editedStart)
    : StretchFrames(start, end, editedStart, start) {}

StretchFrames::StretchFrames(std::int64_t start, std::int64_t end, std::int64_t editedStart, std::int64_t shownAtStart)
    : start_(start), end_(end), shownAtStart_(std::max(start, shownAtStart)), editedStart_(editedStart) {}

StretchFrames::Decision StretchFrames::take(std::int64_t time) {
  Decision decision;
  if (finished_) {
    decision.finished = true;
    return decision;
  }
  if (time >= end_) {
    // A stretch that falls between two frames shows the later one, carried to its start, rather
    // than nothing.
    if (holding_ || !lastSent_) {
      decision.releaseHeld = holding_;
      if (!holding_) decision.sendAt = editedStart_;
    }
    holding_ = false;
    finished_ = true;
    decision.finished = true;
    return decision;
  }
  if (time <= shownAtStart_) {
    decision.holdThis = true;
    holding_ = true;
    return decision;
  }
  if (holding_) {
    decision.releaseHeld = true;
    holding_ = false;
    lastSent_ = editedStart_;
  }
  // Without a frame on show at the start (the stretch begins before the first frame), the first
  // frame after it is carried back to the start, so that the edited video has no hole.
  const std::int64_t at = lastSent_ ? editedStart_ + (time - start_) : editedStart_;
  if (!lastSent_ || at > *lastSent_) {
    decision.sendAt = at;
    lastSent_ = at;
  }
  return decision;
}

bool StretchFrames::finish() {
  const bool release = holding_;
  holding_ = false;
  finished_ = true;
  if (release) lastSent_ = editedStart_;
  return release;
}

}  // namespace Vorell
