#include "VorellApp/Interface/SystemBeep.h"

#include <QApplication>

namespace Vorell {

namespace {
std::uint64_t beeps = 0;
}

void systemBeep() {
  ++beeps;
  QApplication::beep();
}

std::uint64_t systemBeepCount() {
  return beeps;
}

}  // namespace Vorell
