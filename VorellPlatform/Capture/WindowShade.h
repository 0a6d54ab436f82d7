#pragma once

#include <QtGlobal>

namespace VorellPlatform {

// Darkens what one of the application's windows shows now, drawn by the X server over the
// window's own pixels. A window without a background shows the screen below it once it is
// mapped, so a shade sent right after the map gives the dimmed screen at once, long before
// the application has drawn and sent a screen-sized frame of its own. The request goes on
// the application's connection, after the map and before any frame of the window.
// opacity is the black's, 0 to 1. False when the server cannot draw it (no RENDER, no
// format for the window's visual); nothing is drawn then.
bool shadeWindow(quint64 window, double opacity);

}  // namespace VorellPlatform
