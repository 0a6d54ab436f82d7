#include "VorellApp/Interface/SystemBeep.h"

#include "VorellPlatform/Sound/CaptureSound.h"

#include <QApplication>

namespace Vorell {

namespace {
std::uint64_t beeps = 0;
}

void systemBeep() {
  ++beeps;
  // A recording of the computer's sound would take the beep in.
  if (!VorellPlatform::recordsComputerSoundFlag.load()) QApplication::beep();
}

std::uint64_t systemBeepCount() {
  return beeps;
}

}  // namespace Vorell
