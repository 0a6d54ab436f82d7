#pragma once

#include "VorellApp/Permissions/Permission.h"

class QWidget;

namespace Vorell {

// The state part of one permission's row in the settings and welcome windows: "Allowed",
// a button that asks for a refused permission, or "Asked when first needed". It shows the
// state read when it was made; a window that wants a newer state makes it again.
//
// Names for finding its pieces: the part is "permission.<name>" with the property
// "state" ("allowed", "refused" or "notAsked"); inside it "permission.<name>.symbol",
// ".label" and ".ask", as the state has them. <name> is screenRecording, accessibility or
// microphone.
QWidget* makePermissionRows(Permission permission, QWidget* parent = nullptr);

}  // namespace Vorell
