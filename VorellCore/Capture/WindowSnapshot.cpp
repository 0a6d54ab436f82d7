/*
 * Compares two snapshots field by field: frames through Geometry::sameRect, the rest exactly, so
 * any change of alpha makes them unequal.
 */
#include "VorellCore/Capture/WindowSnapshot.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell {

bool operator==(const WindowSnapshot& first, const WindowSnapshot& second) {
  return first.id == second.id && Geometry::sameRect(first.frame, second.frame) && first.layer == second.layer &&
         first.ownerPID == second.ownerPID && first.alpha == second.alpha;
}

}  // namespace Vorell
