#pragma once

#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Capture/WindowSnapshot.h"

#include <vector>

namespace VorellPlatform {

class X11Display;

// Layers given to windows that are not ordinary application windows.
namespace WindowLayer {
inline constexpr int ordinary = 0;
inline constexpr int dock = 20;      // panels and docks of the desktop
inline constexpr int floating = 25;  // unmanaged windows that are not menus
inline constexpr int menu = 101;
}  // namespace WindowLayer

// The windows on the screen, front to back: the window manager's clients in its
// stacking order, with unmanaged menus and popups where they stand. Desktop
// backgrounds, minimised and unmapped windows are left out. Frames are in global
// points through the screen space.
std::vector<Vorell::WindowSnapshot> currentWindowSnapshots(X11Display& display, const Vorell::ScreenSpace& space);
std::vector<Vorell::WindowSnapshot> currentWindowSnapshots();

}  // namespace VorellPlatform
