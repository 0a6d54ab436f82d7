#pragma once

class QWindow;

namespace VorellPlatform {

// Asks the window manager to show the window on every virtual desktop (_NET_WM_DESKTOP
// 0xFFFFFFFF): set on the window before it is mapped, and sent to the root window for a
// window already shown. False when the session is not X11 or the window has no native window.
bool showOnEveryDesktop(QWindow* window);

}  // namespace VorellPlatform
