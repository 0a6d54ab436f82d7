#pragma once

class QRegion;
class QWindow;

namespace VorellPlatform {

// Cuts a window to a region of its own pixels (native, from its top-left corner), which may be
// empty: the window then shows nothing while it stays mapped. Qt's own mask cannot be empty
// (an empty mask shows the whole window). False outside X or before the window is made.
bool cutWindowTo(QWindow* window, const QRegion& pixels);

}  // namespace VorellPlatform
