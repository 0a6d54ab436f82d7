#include "VorellPlatform/Process/FreeMemory.h"

#include <malloc.h>

namespace VorellPlatform {

namespace {

// One pool for every thread. Only the first pool gives all its free memory back when
// asked; the others keep the free memory at their end, which after a capture is a whole
// picture. The threads that allocate large buffers do so a few times a capture, so
// sharing one pool costs nothing measurable.
constexpr int allocatorPools = 1;

}  // namespace

void limitAllocatorPools() {
  mallopt(M_ARENA_MAX, allocatorPools);
}

void returnFreeMemory() {
  malloc_trim(0);
}

}  // namespace VorellPlatform
