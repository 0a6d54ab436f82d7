#pragma once

#include <optional>
#include <string>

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

// The program of the window the window manager holds active (_NET_ACTIVE_WINDOW): the command
// name of the process its _NET_WM_PID names, else its WM_CLASS class. None without X, without
// an active window, or when the window tells neither.
std::optional<std::string> activeWindowProgram();

}  // namespace VorellPlatform
