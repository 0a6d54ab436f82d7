#pragma once

class QWindow;

namespace VorellPlatform {

// Asks the window manager to activate the window as a pager would (source indication
// 2), which focus-stealing prevention honours, unlike an application's own request.
// False when the session is not X11 or the window has no native window yet.
bool requestWindowActivation(QWindow* window);

// Hands the keyboard to the window of another program that stands highest in the window
// manager's stacking order, the way a pager would. False without X or without such a
// window.
bool yieldToOtherProgram();

}  // namespace VorellPlatform
