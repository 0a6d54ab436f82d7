#include "VorellPlatform/Process/PageFaults.h"
#include "VorellPlatform/Process/PictureMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using VorellPlatform::PagePreparation;
using VorellPlatform::PictureMemory;

namespace {

// A byte for every position that no single value or zero fill matches.
std::uint8_t patternByte(std::size_t index) {
  return static_cast<std::uint8_t>((index * 131 + index / 4099) & 0xff);
}

// Sizes around a page and a huge page, and one of a 4K screen.
class PictureMemoryTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PictureMemoryTest, IsWritableWholeAndStartsEmpty) {
  const std::size_t size = GetParam();

  const auto memory = PictureMemory::make(size);

  ASSERT_NE(memory, nullptr);
  ASSERT_EQ(memory->size(), size);
  std::size_t nonZero = 0;
  for (std::size_t index = 0; index < size; index += 997) nonZero += memory->data()[index] != 0;
  nonZero += memory->data()[size - 1] != 0;
  EXPECT_EQ(nonZero, 0u);
  for (std::size_t index = 0; index < size; ++index) memory->data()[index] = patternByte(index);
  std::size_t changed = 0;
  for (std::size_t index = 0; index < size; ++index) changed += memory->data()[index] != patternByte(index);
  EXPECT_EQ(changed, 0u);
}

// Readying the pages must never change what they hold, whether the range starts and ends
// on page boundaries or not.
TEST_P(PictureMemoryTest, PreparingPagesKeepsWhatTheyHold) {
  const std::size_t size = GetParam();
  std::vector<std::uint8_t> bytes(size + 3);
  for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = patternByte(index);

  { PagePreparation preparation(bytes.data() + 3, size, 3); }

  std::size_t changed = 0;
  for (std::size_t index = 0; index < bytes.size(); ++index) changed += bytes[index] != patternByte(index);
  EXPECT_EQ(changed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureMemoryTest,
                         ::testing::Values(std::size_t{1}, std::size_t{4095}, std::size_t{4097},
                                           (std::size_t{2} << 20) + 5, std::size_t{3840} * 2160 * 4));

TEST(PictureMemoryEmptyTest, ZeroBytesAreRefused) {
  EXPECT_EQ(PictureMemory::make(0), nullptr);
}

}  // namespace
