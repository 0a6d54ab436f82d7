/*
 * Checks how windows are picked from a listing, either by wanted ids or as the windows of one
 * process. Both ways are fed snapshots made by window() and compared through ids(), so a failure
 * shows the ids and their order rather than whole structures.
 */
#include "VorellCore/Recording/LetInWindows.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

constexpr std::int32_t ownProcess = 4242, otherProcess = 77;

WindowSnapshot window(std::uint32_t id, std::int32_t process, int layer = 0) {
  WindowSnapshot snapshot;
  snapshot.id = id;
  snapshot.ownerPID = process;
  snapshot.layer = layer;
  return snapshot;
}

std::vector<std::uint32_t> ids(const std::vector<WindowSnapshot>& windows) {
  std::vector<std::uint32_t> result;
  for (const auto& each : windows) result.push_back(each.id);
  return result;
}

TEST(LetInWindowsTest, FindsTheWantedWindowsInTheListingsOrder) {
  const std::vector<WindowSnapshot> listed{window(30, ownProcess), window(10, otherProcess), window(20, ownProcess)};

  // 99 is not in the listing and is passed over; 30 comes first because the listing has it first,
  // whatever the wanted set holds.
  EXPECT_EQ(ids(LetInWindows::windowsToLetIn(listed, {20, 30, 99})), (std::vector<std::uint32_t>{30, 20}));
  EXPECT_TRUE(LetInWindows::windowsToLetIn(listed, {}).empty());
}

TEST(LetInWindowsTest, OwnWindowsLeaveOutPanelsMenusAndOtherProcesses) {
  const std::vector<WindowSnapshot> listed{
      window(1, ownProcess),                                    // an ordinary window of ours
      window(2, otherProcess),                                  // someone else's
      window(3, ownProcess),                                    // a floating panel of ours
      window(4, ownProcess, LetInWindows::popUpMenuLayer),      // an open menu of ours
      window(5, ownProcess, LetInWindows::popUpMenuLayer - 1),  // just below the menus
      window(6, 0),                                             // no process named
  };

  EXPECT_EQ(ids(LetInWindows::ownWindowsToLetIn(ownProcess, listed, {3})), (std::vector<std::uint32_t>{1, 5}));
  // Process 0 means none, so window 6 with its owner of 0 is not taken as a match.
  EXPECT_TRUE(LetInWindows::ownWindowsToLetIn(0, listed, {}).empty());
}

}  // namespace
