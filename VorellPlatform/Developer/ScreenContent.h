#pragma once

#include "VorellCore/Developer/PermissionReport.h"

namespace VorellPlatform {

// Asks the X server afresh, on a connection of its own, for its monitors and the windows on
// screen; a server that cannot be reached gives its refusal.
Vorell::ScreenContentAnswer askScreenContent();

}  // namespace VorellPlatform
