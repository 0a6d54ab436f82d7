#pragma once

#include "VorellCore/Defaults/DefaultsValue.h"

#include <optional>

namespace Vorell {

class Defaults;

// The application's whole settings domain as it stands, taken before a check changes anything;
// none when the user has no settings yet.
using SettingsSnapshot = std::optional<DefaultsDictionary>;
SettingsSnapshot snapshotSettings(const Defaults& defaults);

// Puts the domain back exactly as the snapshot held it: keys added since are gone, changed
// ones take their old values; without a snapshot the domain is removed.
void restoreSettings(const SettingsSnapshot& snapshot, Defaults& defaults);

}  // namespace Vorell
