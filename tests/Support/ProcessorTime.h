#pragma once

#include <sched.h>
#include <sys/resource.h>

#include <ctime>

namespace VorellTest {

// Processor time this process has used, in seconds, all its threads together.
inline double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User and system time of a usage report, in seconds.
inline double usageSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The benchmark, its threads and the programs it starts share two cores, as on a small machine;
// the cores it had come back afterwards.
class OnTwoCores {
public:
  OnTwoCores() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
      if (CPU_ISSET(core, &before_)) {
        CPU_SET(core, &two);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof two, &two);
  }
  ~OnTwoCores() { sched_setaffinity(0, sizeof before_, &before_); }
  OnTwoCores(const OnTwoCores&) = delete;
  OnTwoCores& operator=(const OnTwoCores&) = delete;

private:
  cpu_set_t before_;
};

}  // namespace VorellTest
