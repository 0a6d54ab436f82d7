#pragma once

#include <atomic>
#include <cstddef>

// The core's benchmark program counts every C++ allocation (AllocationPeak.cpp replaces the
// global new and delete), so that a read's peak memory can be set against its input's size.
namespace VorellBench {

// Off only in a child process that times a yardstick and ends.
std::atomic<bool>& countingAllocations();
std::size_t heldAllocationBytes();

// The most bytes held by C++ allocations at once while one lives, above what was held when it
// began.
class AllocationPeak {
public:
  AllocationPeak();
  std::size_t bytes() const;

private:
  std::size_t start_;
};

}  // namespace VorellBench
