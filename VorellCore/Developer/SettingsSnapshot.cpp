/*
 * Saves and restores a settings domain. A snapshot carries no domain name, so it goes back into
 * whichever domain the given Defaults names.
 */
#include "VorellCore/Developer/SettingsSnapshot.h"

#include "VorellCore/Defaults/Defaults.h"

namespace Vorell {

SettingsSnapshot snapshotSettings(const Defaults& defaults) {
  return defaults.persistentDomain(defaults.domainName());
}

void restoreSettings(const SettingsSnapshot& snapshot, Defaults& defaults) {
  if (snapshot) {
    defaults.setPersistentDomain(*snapshot, defaults.domainName());
  } else {
    defaults.removePersistentDomain(defaults.domainName());
  }
}

}  // namespace Vorell
