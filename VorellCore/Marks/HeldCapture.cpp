/*
 * Picks a standing by the first test that matches: a write read back differently outranks
 * unreadable files, and the as-held facts count only when the files are readable.
 */
#include "VorellCore/Marks/HeldCapture.h"

namespace Vorell::HeldCapture {

Standing standing(const Inspection& inspection) {
  if (inspection.writeReadBackDifferently) return Standing::inConflict;
  if (!inspection.filesReadable) return Standing::temporarilyUnavailable;
  if (inspection.mediaAsHeld && inspection.sidecarsAsHeld) return Standing::asHeld;
  return inspection.holdsUnkeptEdits ? Standing::inConflict : Standing::changedElsewhere;
}

}  // namespace Vorell::HeldCapture
