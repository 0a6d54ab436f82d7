#pragma once

#include <functional>

class QDialog;

namespace Vorell {

// True from the moment a modal run is asked for until its response has been handled; other
// parts hold back (update reminders) while it is. Main thread only.
bool modalInProgress();

// Runs the dialog modally once, on the next turn of the main loop, and hands its result code
// to `then`. While another run is under way, also one asked from inside `then`, the request is
// refused with the system beep: the dialog is not shown and `then` is not called. A dialog
// deleted before its turn answers as rejected. A dialog that deletes itself on closing is still
// there while `then` runs, and goes after.
void runModalPanel(QDialog* panel, std::function<void(int)> then);

}  // namespace Vorell
