#pragma once

#include "Capture/Display.h"
#include "Capture/ScreenSpace.h"

#include <vector>

namespace VorellPlatform {

class X11Display;

// The X server's RandR monitors in root pixels, each with the interface's scale on
// it. Without RandR the whole root is one monitor.
std::vector<Vorell::Monitor> currentMonitors(X11Display& display);
Vorell::ScreenSpace currentScreenSpace(X11Display& display);

// The displays of this moment, the primary first; empty without an X server.
std::vector<Vorell::Display> currentDisplays();

}  // namespace VorellPlatform
