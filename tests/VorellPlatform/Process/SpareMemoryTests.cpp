/*
 * Checks how one piece of picture memory is kept for reuse: when it is handed out again, which of
 * two pieces stays, and when it is released. The tests give memory over with keep, ask for it with
 * take, and read keptSize to see what is still held.
 */
#include "VorellPlatform/Process/SpareMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using VorellPlatform::PictureMemory;
using VorellPlatform::SpareMemory;

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kept = std::size_t{3} << 20;

struct TakeCase {
  const char* name;
  std::size_t asked;
  bool reused;
};

class SpareTakeTest : public ::testing::TestWithParam<TakeCase> {};

// Memory large enough is handed out again as it is, bytes and all; memory too small stays
// kept and fresh memory of the size asked comes instead.
TEST_P(SpareTakeTest, GivesTheKeptMemoryOnlyWhenItIsLargeEnough) {
  // Ten seconds outlast the test, so the memory is not released midway.
  SpareMemory spare(10s);
  std::shared_ptr<PictureMemory> memory = PictureMemory::make(kept);
  ASSERT_NE(memory, nullptr);
  std::memset(memory->data(), 0x5a, memory->size());
  // The address is noted now because the move below leaves the pointer empty.
  const std::uint8_t* address = memory->data();
  spare.keep(std::move(memory));

  const auto taken = spare.take(GetParam().asked);

  ASSERT_NE(taken, nullptr);
  EXPECT_GE(taken->size(), GetParam().asked);
  EXPECT_EQ(taken->data() == address, GetParam().reused);
  // The last byte asked for tells the two apart: reused memory still holds 0x5a, fresh memory
  // reads zero.
  EXPECT_EQ(taken->data()[GetParam().asked - 1], GetParam().reused ? 0x5a : 0);
  EXPECT_EQ(spare.keptSize(), GetParam().reused ? 0 : kept);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpareTakeTest,
                         ::testing::Values(TakeCase{"same", kept, true}, TakeCase{"smaller", 4096, true},
                                           TakeCase{"larger", kept + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpareMemoryTest, KeepsTheLargerOfTwo) {
  // Both orders are tried, since keeping simply the first or the last would pass one of them.
  for (const bool largerFirst : {true, false}) {
    SpareMemory spare(10s);
    auto larger = PictureMemory::make(kept);
    auto smaller = PictureMemory::make(kept / 2);
    ASSERT_TRUE(larger && smaller);
    if (largerFirst) {
      spare.keep(std::move(larger));
      spare.keep(std::move(smaller));
    } else {
      spare.keep(std::move(smaller));
      spare.keep(std::move(larger));
    }
    EXPECT_EQ(spare.keptSize(), kept) << (largerFirst ? "larger first" : "smaller first");
  }
}

TEST(SpareMemoryTest, GivesTheMemoryBackOnceItsTimeIsOver) {
  SpareMemory spare(50ms);
  spare.keep(PictureMemory::make(kept));
  ASSERT_EQ(spare.keptSize(), kept);

  // The release happens in the background, so the test polls, and the deadline ends the wait if it
  // never comes.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (spare.keptSize() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);

  EXPECT_EQ(spare.keptSize(), 0u);
  // And it keeps again afterwards.
  spare.keep(PictureMemory::make(kept));
  EXPECT_EQ(spare.keptSize(), kept);
}

TEST(SpareMemoryTest, NothingKeptGivesFreshMemory) {
  SpareMemory spare(10s);
  // Keeping null is allowed and leaves nothing kept.
  spare.keep(nullptr);

  const auto taken = spare.take(4096);

  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->size(), 4096u);
  EXPECT_EQ(spare.keptSize(), 0u);
}

}  // namespace
