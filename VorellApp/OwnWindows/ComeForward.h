#pragma once

#include "VorellCore/Shell/OwnComingForward.h"

class QWindow;

namespace Vorell {

// Brings the application forward for a window that must take the keyboard, and notes
// that it came forward by its own asking. The window manager is asked the way a pager
// asks, so that focus-stealing prevention lets it through.
void comeForward();

// The window `comeForward` gives the keyboard to: the focused one, else the last shown that can
// take the keyboard at all (a notice or a passive panel never can); null when there is none.
QWindow* windowComingForward();

// Raises every visible window of the application and comes forward: what a second
// launch asks of the running copy.
void bringAllWindowsForward();

// The one record of this process.
const OwnComingForward& ownComingForward();

}  // namespace Vorell
