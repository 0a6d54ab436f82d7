#include "VorellApp/Interface/ModalRun.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include <QDialog>
#include <QPointer>

namespace Vorell {

namespace {
bool inProgress = false;
}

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
    const int response = guarded ? guarded->exec() : QDialog::Rejected;
    if (then) then(response);
    inProgress = false;
  });
}

}  // namespace Vorell
