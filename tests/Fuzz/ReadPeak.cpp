#include "tests/Fuzz/ReadPeak.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace VorellFuzz {

namespace {

// Signed: memory allocated before the hooks were installed may be freed after.
std::atomic<long long> held{0};
std::atomic<long long> highest{0};

void allocated(const volatile void*, std::size_t size) {
  const long long now =
      held.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
  long long seen = highest.load(std::memory_order_relaxed);
  while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
}

void freed(const volatile void* memory) {
  held.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(memory)), std::memory_order_relaxed);
}

// Before main, on the main thread, as the hooks require.
const bool installed = __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;

constexpr std::size_t allowanceBytes = 64 * 1024;

}  // namespace

ReadPeak::ReadPeak() : start_(held.load()) {
  // A peak that cannot be counted must not pass for a small one.
  if (!installed) {
    std::fprintf(stderr, "the allocation hooks could not be installed\n");
    std::abort();
  }
  highest.store(start_);
}

std::size_t ReadPeak::bytes() const {
  return static_cast<std::size_t>(highest.load() - start_);
}

void requireWithin(std::size_t peak, std::size_t inputSize, std::size_t multiple) {
  if (peak <= inputSize * multiple + allowanceBytes) return;
  std::fprintf(stderr, "reading %zu bytes held %zu bytes at once, more than %zu times as much\n", inputSize, peak,
               multiple);
  std::abort();
}

}  // namespace VorellFuzz
