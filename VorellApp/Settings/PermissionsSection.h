#pragma once

#include "VorellApp/Permissions/Permission.h"

#include <vector>

class QWidget;

namespace Vorell {

class SettingsWindowController;

// The General pane's section of the three permissions, each with its state as the session
// gives it now; records what it showed in the controller's shownPermissions.
QWidget* buildPermissionsSection(SettingsWindowController& controller);

// The three states as they are now, in the order of Permission.
std::vector<Permission::State> livePermissionStates();

}  // namespace Vorell
