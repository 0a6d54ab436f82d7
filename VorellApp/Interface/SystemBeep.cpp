#include "VorellApp/Interface/SystemBeep.h"

#include "VorellPlatform/Sound/CaptureSound.h"

#include <QApplication>

namespace Vorell {

namespace {
std::uint64_t beeps = 0;
}

void systemBeep() {
  ++beeps;
  // A recording would take the beep in.
  if (VorellPlatform::ownSoundsAllowed()) QApplication::beep();
}

std::uint64_t systemBeepCount() {
  return beeps;
}

}  // namespace Vorell
