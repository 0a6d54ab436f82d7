/*
 * Delivers notices through one process-wide shower kept behind a mutex, unless the caller brings
 * its own handler.
 */
#include "VorellCore/Document/EditorNotice.h"

#include <mutex>

namespace Vorell {

namespace {

std::mutex& showerLock() {
  static std::mutex lock;
  return lock;
}

EditorNotice::Shower& currentShower() {
  static EditorNotice::Shower shower;
  return shower;
}

}  // namespace

void EditorNotice::setShower(Shower shower) {
  std::lock_guard hold(showerLock());
  currentShower() = std::move(shower);
}

void EditorNotice::show(const EditorNotice& notice) {
  Shower shower;
  {
    // The shower is copied under the lock and called after its release, so it may itself call
    // setShower or show.
    std::lock_guard hold(showerLock());
    shower = currentShower();
  }
  if (shower) shower(notice);
}

void EditorNotice::show(const EditorNotice& notice, const Shower& handler) {
  if (handler) {
    handler(notice);
  } else {
    show(notice);
  }
}

}  // namespace Vorell
