#pragma once

#include <cstdint>

namespace Vorell {

// The desktop's alert sound for a refused action; counted so that refusals can be observed.
void systemBeep();
std::uint64_t systemBeepCount();

}  // namespace Vorell
