#include "VorellPlatform/Process/FreeMemory.h"

#include <malloc.h>

namespace VorellPlatform {

namespace {

// Enough for the few threads that allocate at once; each more pool holds memory of its own.
constexpr int allocatorPools = 4;
// Pictures and PNG bytes are larger; the writers' working state is smaller and reused.
constexpr int ownMemoryFromBytes = 1024 * 1024;

}  // namespace

void limitAllocatorPools() {
  mallopt(M_ARENA_MAX, allocatorPools);
  // A fixed threshold also stops the allocator from raising it after each large buffer
  // freed, which would send the next picture into a pool that keeps it.
  mallopt(M_MMAP_THRESHOLD, ownMemoryFromBytes);
}

void returnFreeMemory() {
  malloc_trim(0);
}

}  // namespace VorellPlatform
