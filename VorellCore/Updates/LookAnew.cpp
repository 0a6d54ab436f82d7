/*
 * Steps through the fixed waits, one for each failure, until they run out or reset restarts them.
 */
#include "VorellCore/Updates/LookAnew.h"

namespace Vorell {

std::optional<double> LookAnew::nextWait() {
  if (failures >= static_cast<std::int64_t>(waits.size())) return std::nullopt;
  const double wait = waits[static_cast<std::size_t>(failures)];
  ++failures;
  return wait;
}

}  // namespace Vorell
