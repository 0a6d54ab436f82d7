/*
 * Tests the state's flags in a fixed order and returns the first reason that holds, so a quit
 * under way hides the others.
 */
#include "VorellCore/Commands/CommandRefusal.h"

namespace Vorell {

CommandRefusal captureRefusal(const CommandState& state) {
  if (state.quitUnderWay) return CommandRefusal::quitUnderWay;
  // Comes before the area test: with both flags set the answer is recordingHeld.
  if (state.recordingHeld) return CommandRefusal::recordingHeld;
  if (state.recordingChoosesArea) return CommandRefusal::recordingChoosesArea;
  return CommandRefusal::none;
}

CommandRefusal recordRefusal(const CommandState& state) {
  if (state.quitUnderWay) return CommandRefusal::quitUnderWay;
  if (state.captureBusy) return CommandRefusal::captureBusy;
  return CommandRefusal::none;
}

}  // namespace Vorell
