#pragma once

#include <cstddef>

namespace VorellBench {

// The most bytes held by C++ allocations (operator new) at once while one lives, above what
// was held when it began. The benchmark program counts every allocation for this.
class AllocationPeak {
public:
  AllocationPeak();
  std::size_t bytes() const;

private:
  std::size_t start_;
};

}  // namespace VorellBench
