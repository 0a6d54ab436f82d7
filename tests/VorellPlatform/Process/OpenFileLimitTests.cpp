/*
 * Checks that raising the open file limit lifts the soft limit to the hard one, then restores the
 * process's own limits.
 */
#include "VorellPlatform/Process/OpenFileLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardOne) {
  struct ::rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct ::rlimit lowered = before;
  // Starting low makes the raise visible; the minimum keeps the soft limit from exceeding a small
  // hard one.
  lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

  const auto raised = VorellPlatform::raiseOpenFileLimit();
  struct ::rlimit after {};
  ::getrlimit(RLIMIT_NOFILE, &after);

  EXPECT_EQ(raised, static_cast<std::uint64_t>(before.rlim_max));
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
