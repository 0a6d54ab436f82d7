#include "VorellPlatform/Process/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace VorellPlatform {

void lowerThisThreadsPriority(int steps) {
  // On Linux the "process" of these calls is the calling thread alone.
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, thread);
  if (now == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, thread, std::min(19, now + std::max(0, steps)));
}

void runAtLowerPriority(int steps, const std::function<void()>& work) {
  std::thread([&] {
    lowerThisThreadsPriority(steps);
    work();
  }).join();
}

}  // namespace VorellPlatform
