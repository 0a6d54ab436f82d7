#pragma once

#include "VorellCore/Canvas/CanvasCursor.h"

#include <QCursor>

#include <string>

namespace Vorell {

// The application's own cursors, made once per name and screen scale for the life of the
// process and kept here. Main thread only.

// A dashed crosshair 32 points square, hot spot in its middle, with the name's badge at its
// lower right.
const QCursor& namedCursor(const std::string& name, double devicePixelRatio = 1);
// The desktop's arrow with the name's badge below and right of its tip.
const QCursor& badgedCursor(const std::string& name, double devicePixelRatio = 1);
// The desktop's resize cursor that points the way the handle moves.
QCursor cropHandleCursor(Cropping::Handle handle);
// The cursor a canvas cursor stands for.
QCursor canvasCursor(const CanvasCursor& cursor, double devicePixelRatio = 1);

// The pictures behind the cursors, for looking at them.
QImage namedCursorImage(const std::string& name, double devicePixelRatio);
QImage badgedCursorImage(const std::string& name, double devicePixelRatio, QPoint* hotSpot = nullptr);

}  // namespace Vorell
