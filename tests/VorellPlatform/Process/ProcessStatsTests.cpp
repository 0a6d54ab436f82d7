/*
 * Checks that the memory reading follows pages as they are touched and given back, and that
 * processor time grows with work.
 */
#include "VorellPlatform/Process/ProcessStats.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstring>

using VorellPlatform::ProcessStats;

namespace {

TEST(ProcessStatsTest, TouchingMemoryRaisesTheReadingByAsMuch) {
  constexpr std::size_t size = 100u << 20;
  const auto before = ProcessStats::read();
  ASSERT_TRUE(before.has_value());
  // A mapping of its own returns to the kernel at munmap, while freed heap memory could stay with
  // the process.
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);

  // Anonymous pages count as resident only once written.
  std::memset(block, 1, size);
  const auto touched = ProcessStats::read();
  munmap(block, size);
  const auto after = ProcessStats::read();

  ASSERT_TRUE(touched.has_value());
  ASSERT_TRUE(after.has_value());
  EXPECT_GE(touched->memoryBytes - before->memoryBytes, 95ll << 20);
  EXPECT_LE(after->memoryBytes - before->memoryBytes, 5ll << 20);
  // Filling 100 MiB takes the processor a measurable moment.
  EXPECT_GT(touched->processorSeconds, before->processorSeconds);
}

}  // namespace
