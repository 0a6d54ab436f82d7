/*
 * Folds a later report about a changed capture into the waiting one, so that a single reopening
 * serves both.
 */
#include "VorellApp/Editor/CaptureReload.h"

#include "VorellCore/Marks/Annotation.h"

#include <QUuid>

#include <set>

namespace Vorell {

void CaptureReload::merge(const std::vector<SharedAnnotation>& marks, bool report) {
  std::set<QUuid> present;
  for (const auto& mark : adding) present.insert(mark->id());
  for (const auto& mark : marks) {
    if (present.insert(mark->id()).second) adding.push_back(mark);
  }
  // Only raised, never lowered: a later report must not silence an earlier one.
  if (report) reportsUnfinishedAction = true;
}

}  // namespace Vorell
