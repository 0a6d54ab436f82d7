#include "VorellCore/Marks/SidecarRoundTrip.h"

namespace Vorell::AnnotationStorage {

bool roundTripHolds(std::string_view bytes) {
  return roundTripHolds(decodeFile(bytes));
}

bool roundTripHolds(const Found& found) {
  const Reading reading = readingOf(found);
  const auto* file = std::get_if<File>(&found);
  if (!file) return !std::holds_alternative<Read>(reading) && !std::holds_alternative<ReadOnly>(reading);
  const auto encoded = file->encoded();
  // Every number that parsed is finite or kept as its text, so everything that decoded can be
  // written.
  if (!encoded) return false;
  if (encoded->size() > largestSidecar) return true;
  const Found again = decodeFile(*encoded);
  const auto* reread = std::get_if<File>(&again);
  return reread && reread->version == currentVersion && !reread->oldestReader &&
         reread->annotations == file->annotations && reread->crop == file->crop;
}

}  // namespace Vorell::AnnotationStorage
