/*
 * Works out where a session goes from its phase and an event. It changes nothing itself: the
 * caller has to store the answer, and an empty one means the event is refused. Finished and
 * cancelled refuse every event, so a session cannot leave them.
 */
#include "VorellCore/Recording/RecordingPhase.h"

namespace Vorell {

std::optional<RecordingPhase> RecordingPhase::next(RecordingPhase phase, Event event, bool countdownOn) {
  switch (phase.value()) {
    case ready:
      if (event == Event::record) return countdownOn ? countdown : recording;
      if (event == Event::cancel) return cancelled;
      return std::nullopt;
    case countdown:
      if (event == Event::countdownFinished) return recording;
      if (event == Event::restart) return ready;
      if (event == Event::cancel) return cancelled;
      return std::nullopt;
    // Both phases share their exits, so a paused take can be stopped without resuming; only
    // togglePause needs to know which one it is.
    case recording:
    case paused:
      switch (event) {
        case Event::togglePause:
          return phase == recording ? paused : recording;
        case Event::stop:
          return finished;
        case Event::restart:
          return ready;
        case Event::cancel:
          return cancelled;
        case Event::record:
        case Event::countdownFinished:
          return std::nullopt;
      }
      return std::nullopt;
    case finished:
    case cancelled:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace Vorell
