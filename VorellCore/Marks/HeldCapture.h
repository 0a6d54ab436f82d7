#pragma once

namespace Vorell::HeldCapture {

// How a capture a window holds open stands against its files at one inspection.
enum class Standing {
  asHeld,                  // unchanged: edits may be written
  temporarilyUnavailable,  // the files cannot be inspected now: nothing is written
  changedElsewhere,        // changed outside, no unkept edits: may reload
  inConflict,              // changed outside with unkept edits, or a write read back differently
};

// The facts of one inspection of a capture's files.
struct Inspection {
  // False when the files could not be inspected at all; the two "as held" facts then say nothing.
  bool filesReadable = true;
  bool mediaAsHeld = true;
  bool sidecarsAsHeld = true;
  bool holdsUnkeptEdits = false;
  bool writeReadBackDifferently = false;
};

Standing standing(const Inspection& inspection);

}  // namespace Vorell::HeldCapture
