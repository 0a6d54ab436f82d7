/*
 * Checks the state machine of a recording against a full table of six phases by six events, each
 * tried with the countdown on and off. The function under test takes a phase, an event and the
 * countdown setting, and returns the next phase, or nothing when the event has no effect. A second
 * test sorts the same six phases by two predicates.
 */
#include "VorellCore/Recording/RecordingPhase.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_set>

using namespace Vorell;
using Event = RecordingPhase::Event;

namespace {

using Next = std::optional<RecordingPhase>;

struct PhaseRow {
  RecordingPhase phase;
  // By event: record, countdownFinished, togglePause, stop, restart, cancel.
  std::array<Next, 6> next;
  // Record with the countdown off.
  Next recordWithoutCountdown;
};

// Gives both sides of a comparison as text, so a failure shows the phase's number or "none".
std::string phaseText(Next phase) {
  return phase ? std::to_string(static_cast<int>(phase->value())) : "none";
}

TEST(RecordingPhaseTest, EveryEventInEveryPhaseLeadsWhereTheTableSays) {
  // "none" leaves the phase as it is.
  const Next none;
  const RecordingPhase ready = RecordingPhase::ready, countdown = RecordingPhase::countdown,
                       recording = RecordingPhase::recording, paused = RecordingPhase::paused,
                       finished = RecordingPhase::finished, cancelled = RecordingPhase::cancelled;
  // Restart goes back to ready, not straight into a new recording, and has no effect in ready
  // itself. Stop counts only once recording has begun, so it does nothing during the countdown.
  // Finished and cancelled are ends that no event leaves, not even cancel.
  const std::array<PhaseRow, 6> transitions{{
      {ready, {countdown, none, none, none, none, cancelled}, recording},
      {countdown, {none, recording, none, none, ready, cancelled}, none},
      {recording, {none, none, paused, finished, ready, cancelled}, none},
      {paused, {none, none, recording, finished, ready, cancelled}, none},
      {finished, {none, none, none, none, none, none}, none},
      {cancelled, {none, none, none, none, none, none}, none},
  }};
  // The order must match the columns of the table, since one index reads both.
  const std::array<Event, 6> everyEvent{Event::record, Event::countdownFinished, Event::togglePause,
                                        Event::stop,   Event::restart,           Event::cancel};

  for (const auto& row : transitions) {
    for (std::size_t column = 0; column < everyEvent.size(); ++column) {
      const auto withCountdown = RecordingPhase::next(row.phase, everyEvent[column], true);
      const auto withoutCountdown = RecordingPhase::next(row.phase, everyEvent[column], false);

      EXPECT_EQ(phaseText(withCountdown), phaseText(row.next[column]))
          << "phase " << row.phase.value() << ", event " << column << ", countdown on";
      // Column 0 is record, the one event whose result depends on the countdown setting: from
      // ready it then goes straight to recording.
      const Next expected = column == 0 ? row.recordWithoutCountdown : row.next[column];
      EXPECT_EQ(phaseText(withoutCountdown), phaseText(expected))
          << "phase " << row.phase.value() << ", event " << column << ", countdown off";
    }
  }
}

TEST(RecordingPhaseTest, CapturingAndPreparingSplitThePhases) {
  std::unordered_set<RecordingPhase> capturing, preparing;
  for (const RecordingPhase phase : {RecordingPhase::ready, RecordingPhase::countdown, RecordingPhase::recording,
                                     RecordingPhase::paused, RecordingPhase::finished, RecordingPhase::cancelled}) {
    if (phase.isCapturing()) capturing.insert(phase);
    if (phase.isPreparing()) preparing.insert(phase);
  }

  // Paused still counts as capturing. Finished and cancelled must land in neither set.
  EXPECT_EQ(capturing, (std::unordered_set<RecordingPhase>{RecordingPhase::recording, RecordingPhase::paused}));
  EXPECT_EQ(preparing, (std::unordered_set<RecordingPhase>{RecordingPhase::ready, RecordingPhase::countdown}));
}

}  // namespace
