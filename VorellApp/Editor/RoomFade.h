#pragma once

class QWidget;

namespace Vorell {

// How long the cross-fade over the room lasts, in milliseconds.
inline constexpr int roomFadeMilliseconds = 200;

// Makes the next change of the room's contents cross-fade: a picture of the room as it
// is now lies over it and fades away, eased in and out. Returns the picture's widget
// (named "vorell.roomFade"), which deletes itself when the fade ends.
QWidget* fadeRoom(QWidget* room);

}  // namespace Vorell
