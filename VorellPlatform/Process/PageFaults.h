#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace VorellPlatform {

// Memory fresh from the system costs a page fault for every page on its first touch,
// which for a screen-sized buffer is much of the time a frame takes. A preparation gives
// the pages of a range their memory ahead of use, on threads of its own, while the
// caller does something else; what the pages hold is left as it is.
class PagePreparation {
public:
  // The range must stay mapped until the preparation is over (`wait`, or its end).
  PagePreparation(void* start, std::size_t size, int threads);
  ~PagePreparation() { wait(); }
  PagePreparation(const PagePreparation&) = delete;
  PagePreparation& operator=(const PagePreparation&) = delete;

  // Returns once every page is ready, or the system refused (the pages then get their
  // memory on first touch, as they would have).
  void wait() { helpers_.clear(); }

private:
  std::vector<std::jthread> helpers_;
};

}  // namespace VorellPlatform
