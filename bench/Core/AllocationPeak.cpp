/*
 * Replaces the global operator new and delete to count the bytes held and their highest total. An
 * AllocationPeak resets that highest total and later reports its growth. The counters are
 * program-wide, so measurements must not overlap.
 */
#include "bench/Core/AllocationPeak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void noteAllocated(std::size_t size) {
  const std::size_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads the seen peak, so a higher one stored by another thread ends the
  // loop.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Every other form of new and delete of the standard library ends in these.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  noteAllocated(::malloc_usable_size(memory));
  return memory;
}

void operator delete(void* memory) noexcept {
  if (!memory) return;
  // The usable size is subtracted just as it was added, and must be read before the memory is
  // freed.
  held.fetch_sub(::malloc_usable_size(memory), std::memory_order_relaxed);
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}

namespace VorellBench {

AllocationPeak::AllocationPeak() : start_(held.load()) {
  peak.store(start_);
}

std::size_t AllocationPeak::bytes() const {
  return peak.load() - start_;
}

}  // namespace VorellBench
