/*
 * Keeps a process-wide count of open windows and derives from it whether the application is
 * regular or an accessory; the flag passed to setWindowCounted keeps one window from being counted
 * twice.
 */
#include "VorellApp/OwnWindows/ActivationPolicy.h"

namespace Vorell {

namespace {

int count = 0;
ActivationPolicy policy = ActivationPolicy::accessory;

}  // namespace

int openWindowCount() {
  return count;
}

ActivationPolicy activationPolicy() {
  return policy;
}

void countedWindowOpened() {
  ++count;
  policy = ActivationPolicy::regular;
}

void countedWindowClosed() {
  if (--count <= 0) {
    count = 0;
    policy = ActivationPolicy::accessory;
  }
}

void setWindowCounted(bool& counted, bool now) {
  if (counted == now) return;
  counted = now;
  if (now) {
    countedWindowOpened();
  } else {
    countedWindowClosed();
  }
}

}  // namespace Vorell
