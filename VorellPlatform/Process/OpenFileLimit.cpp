/*
 * Lifts the soft limit on open descriptors to the hard limit, which needs no privileges, and
 * returns the soft limit then in force.
 */
#include "VorellPlatform/Process/OpenFileLimit.h"

#include <sys/resource.h>

namespace VorellPlatform {

std::optional<std::uint64_t> raiseOpenFileLimit() {
  struct ::rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  if (limit.rlim_cur < limit.rlim_max) {
    struct ::rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // Updated only on success, so a refusal reports the old limit.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace VorellPlatform
