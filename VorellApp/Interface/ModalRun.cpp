#include "VorellApp/Interface/ModalRun.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace Vorell {

namespace {
bool inProgress = false;

// Return in a file panel's name field while its list of completions shows closes the panel from
// inside the list, which stays open and holds the keyboard until the panel is deleted: keys
// pressed meanwhile would go to the closed panel. No list outlives the panel it belongs to.
void closeLeftOpenLists() {
  for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;) {
    popup->close();
    QWidget* next = QApplication::activePopupWidget();
    if (next == popup) break;
    popup = next;
  }
}

}  // namespace

bool modalInProgress() {
  return inProgress;
}

void runModalPanel(QDialog* panel, std::function<void(int)> then) {
  if (inProgress) {
    systemBeep();
    return;
  }
  inProgress = true;
  // On the next turn, so the event that asked is handled first, also while a menu is open.
  runAfterDelay(0, [guarded = QPointer<QDialog>(panel), then = std::move(then)] {
    // exec() deletes a dialog that deletes itself on closing before it returns, and `then`
    // still reads the answer from it (the chosen file); it goes once `then` has run.
    const bool deletesItself = guarded && guarded->testAttribute(Qt::WA_DeleteOnClose);
    if (deletesItself) guarded->setAttribute(Qt::WA_DeleteOnClose, false);
    const int response = guarded ? guarded->exec() : QDialog::Rejected;
    closeLeftOpenLists();
    if (then) then(response);
    if (deletesItself && guarded) guarded->deleteLater();
    inProgress = false;
  });
}

}  // namespace Vorell
