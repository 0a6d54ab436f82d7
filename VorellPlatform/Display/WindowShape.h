#pragma once

class QImage;
class QRegion;
class QWindow;

namespace VorellPlatform {

// Cuts a window to a region of its own pixels (native, from its top-left corner), which may be
// empty: the window then shows nothing while it stays mapped. Qt's own mask cannot be empty
// (an empty mask shows the whole window). False outside X or before the window is made.
bool cutWindowTo(QWindow* window, const QRegion& pixels);
// What the X server fills a window's newly shown pixels with before the window paints them: a
// picture of the window's size in its native pixels, or nothing (a null picture). Only for
// windows of the screen's usual depth of 24; false for others, outside X or before the window
// is made.
bool setWindowBackdrop(QWindow* window, const QImage& picture);

}  // namespace VorellPlatform
