/*
 * Replaces the global new and delete so that each block adds its size to a running total when
 * allocated and takes it off when freed, while a second total keeps the highest value reached.
 * Both totals belong to the whole program, and starting a measurement resets the highest one, so
 * measurements should follow one another, not overlap.
 */
#include "tests/Support/AllocationPeak.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};
std::atomic<bool> counting{true};

void noteAllocated(std::size_t size) {
  const std::size_t now = heldBytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peakBytes.load(std::memory_order_relaxed);
  // A failed exchange reloads `seen`, so the loop also ends once another thread has stored a
  // higher peak.
  while (now > seen && !peakBytes.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
}

}  // namespace

// Every other form of new and delete of the standard library ends in these.
void* operator new(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) noteAllocated(::malloc_usable_size(memory));
  return memory;
}

void operator delete(void* memory) noexcept {
  if (!memory) return;
  if (counting.load(std::memory_order_relaxed)) {
    heldBytes.fetch_sub(::malloc_usable_size(memory), std::memory_order_relaxed);
  }
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}

namespace VorellBench {

std::atomic<bool>& countingAllocations() {
  return counting;
}

std::size_t heldAllocationBytes() {
  return heldBytes.load();
}

AllocationPeak::AllocationPeak() : start_(heldBytes.load()) {
  peakBytes.store(start_);
}

std::size_t AllocationPeak::bytes() const {
  // Started at 1000 held, risen to 1600 and back to 1200, this gives 600.
  return peakBytes.load() - start_;
}

}  // namespace VorellBench
