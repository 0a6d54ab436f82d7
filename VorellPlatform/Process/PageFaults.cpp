#include "VorellPlatform/Process/PageFaults.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// Older C library headers lack it; older kernels refuse it, which is harmless.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace VorellPlatform {

PagePreparation::PagePreparation(void* start, std::size_t size, int threads) {
  if (start == nullptr || size == 0) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only whole pages can be asked for; the partial ones at the ends fault as usual.
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) / page * page;
  if (end <= first) return;
  const std::uintptr_t pages = (end - first) / page;
  const auto parts = std::clamp<std::uintptr_t>(static_cast<std::uintptr_t>(std::max(threads, 1)), 1, pages);
  for (std::uintptr_t index = 0; index < parts; ++index) {
    const std::uintptr_t from = first + pages * index / parts * page;
    const std::uintptr_t to = first + pages * (index + 1) / parts * page;
    helpers_.emplace_back([from, to] { madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); });
  }
}

}  // namespace VorellPlatform
