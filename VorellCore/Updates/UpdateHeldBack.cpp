/*
 * Keeps one hold and its due time: hold starts it, isDue polls it and moves it on, release or
 * clear ends it.
 */
#include "VorellCore/Updates/UpdateHeldBack.h"

namespace Vorell {

bool UpdateHeldBack::hold(double now) {
  if (isHeld) return false;
  isHeld = true;
  dueAt = now + holdTime;
  return true;
}

bool UpdateHeldBack::release(bool fitting, bool vetoed) {
  if (!isHeld || !fitting || vetoed) return false;
  clear();
  return true;
}

bool UpdateHeldBack::isDue(double now, bool capturing) {
  if (!isHeld || !dueAt || now < *dueAt) return false;
  // Counted from now, not from the old due time, so a late check gives one reminder instead of
  // several.
  dueAt = now + holdTime;
  return !capturing;
}

void UpdateHeldBack::clear() {
  isHeld = false;
  dueAt.reset();
}

}  // namespace Vorell
