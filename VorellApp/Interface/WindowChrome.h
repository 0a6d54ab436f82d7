#pragma once

class QWidget;

namespace Vorell {

// Height of the title band of a window that has no title bar of the window manager's.
inline constexpr int titleBandHeight = 28;

// Gives a window the application's chrome around its content: the soft
// backdrop behind everything and, in a window without the window manager's
// title bar, a title band along the top that drags and zooms the window.
// Called once, while the window is built.
void installWindowChrome(QWidget* window, QWidget* content);

}  // namespace Vorell
