#pragma once

#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/ScreenSpace.h"

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace VorellPlatform {

class X11Display;

// The X server's RandR monitors in root pixels, each with the interface's scale on
// it. Without RandR the whole root is one monitor.
std::vector<Vorell::Monitor> currentMonitors(X11Display& display);
Vorell::ScreenSpace currentScreenSpace(X11Display& display);

// The displays of this moment, the primary first; empty without an X server.
std::vector<Vorell::Display> currentDisplays();

// The display id of one of Qt's screens (the RandR monitor of the same name), none
// when no monitor has that name.
std::optional<std::uint32_t> screenDisplayID(const QScreen& screen);
std::optional<Vorell::Display> displayFromScreen(const QScreen& screen);

// Where the pointer is, in global points; none without an X server.
std::optional<QPointF> pointerLocation();

}  // namespace VorellPlatform
