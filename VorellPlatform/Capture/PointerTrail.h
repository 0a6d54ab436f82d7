#pragma once

#include <QPointF>

#include <vector>

namespace VorellPlatform {

// Where the X server put the pointer with its recent presses, releases and moves, in
// root pixels with the fraction the input extension reports. Qt hands its widgets whole
// native pixels, so on a display of scale 2 every other pixel could not be chosen; the
// selection reads the exact places here. Qt delivers its mouse events later than they
// arrive, so they are found by their time (the server's milliseconds, as Qt's event
// timestamps carry them); several events may share one millisecond. Recorded on the main
// thread; empty before the first pointer event or outside X.
std::vector<QPointF> pointerRootPositionsAt(unsigned long time);

// Starts recording; once per process is enough, later calls do nothing.
void followPointerEvents();

}  // namespace VorellPlatform
