#pragma once

#include <cstddef>

// The memory one read of an input holds at its peak, counted through the address sanitizer's
// allocation hooks, so that a fuzzer stops on an input whose read costs more than a small
// multiple of its size, however briefly, and keeps that input as it keeps a crash.
namespace VorellFuzz {

class ReadPeak {
public:
  ReadPeak();
  // The most bytes held at once since this began, above what was held then.
  std::size_t bytes() const;

private:
  long long start_;
};

// Aborts when `peak` is more than `multiple` times `inputSize`, beyond a small allowance that
// any read takes whatever its size.
void requireWithin(std::size_t peak, std::size_t inputSize, std::size_t multiple);

}  // namespace VorellFuzz
