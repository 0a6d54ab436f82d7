#pragma once

class QWindow;

namespace VorellPlatform {

// Asks the window manager to activate the window as a pager would (source indication
// 2), which focus-stealing prevention honours, unlike an application's own request.
// False when the session is not X11 or the window has no native window yet.
bool requestWindowActivation(QWindow* window);

}  // namespace VorellPlatform
