#pragma once

#include <cstdint>

namespace Vorell {

// What the capture and recording starters look at before they start anything.
struct CommandState {
  // The quit sequence waits for an answer, or a quit is queued.
  bool quitUnderWay = false;
  // A recording runs, is paused or counts down.
  bool recordingHeld = false;
  bool recordingChoosesArea = false;
  bool captureBusy = false;
  // Neither a recording nor the choosing of its area.
  bool recordingIdle() const { return !recordingHeld && !recordingChoosesArea; }
};

// Why a command did not start; refusals are silent.
enum class CommandRefusal : std::uint8_t { none, quitUnderWay, recordingHeld, recordingChoosesArea, captureBusy };

// The still and text captures wait for a quit and for any recording, tested in that order.
CommandRefusal captureRefusal(const CommandState& state);
// The record command waits for a quit and for a still capture; while a recording
// runs it is what stops it, so a recording never refuses it.
CommandRefusal recordRefusal(const CommandState& state);

}  // namespace Vorell
