#pragma once

namespace Vorell::UpdatePolicy {

// A background look may start only when automatic checks are on and no update run is under way.
inline bool mayLookAnew(bool automaticChecks, bool updateRunInProgress) {
  return automaticChecks && !updateRunInProgress;
}

// A background look that failed (it neither ended cleanly nor found that nothing is new)
// deserves another try.
inline bool shouldLookAgain(bool lookAnewUnderWay, bool automaticChecks, bool endedCleanly, bool nothingFound) {
  return lookAnewUnderWay && automaticChecks && !endedCleanly && !nothingFound;
}

}  // namespace Vorell::UpdatePolicy
