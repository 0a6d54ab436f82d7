/*
 * Checks the file lock that keeps a second copy of the program out, using real files, real flock
 * calls and, in one case, a real child process. One group makes a single attempt at the lock,
 * free, held or left behind by a dead holder; another goes through the full acquisition, whose
 * callbacks pause, look for a running copy and give way to it. Two outcomes must be kept apart: an
 * empty optional means somebody else holds the lock, while a lock without a descriptor means the
 * caller does not hold it. The last group sets environment variables to see where the lock file is
 * placed.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Log/Log.h"
#include "VorellApp/Shell/InstanceLock.h"
#include "tests/Support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

using Vorell::acquireInstanceLock;
using Vorell::InstanceLock;
using Vorell::InstanceLockWaiting;
using Vorell::tryInstanceLock;
using VorellTest::TemporaryFolder;

namespace {

// Gives an empty string when nothing has been logged yet, so it can be called before the first log
// line.
std::string lastLogLine() {
  auto lines = Vorell::recentLogLines();
  return lines.empty() ? std::string() : lines.back();
}

// Another holder of the same lock: a separate open of the file, as another process has.
int holdLock(const std::filesystem::path& file) {
  // flock needs no write access, so read-only is enough. The lock belongs to this open of the
  // file, which is why it also shuts out attempts made by the same process.
  int descriptor = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(descriptor, 0);
  // LOCK_NB makes a lock that is already taken fail the expectation instead of hanging the test.
  EXPECT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
  return descriptor;
}

// A holder of the lock that is one process, as a killed Vorell was: it takes the lock, says so
// and waits to be killed. (A holder that starts a command, such as flock(1), shares its lock with
// the child it forks until that child closes its copy, so its death alone frees nothing.)
pid_t startHolder(const std::filesystem::path& file) {
  int ready[2];
  // The child reports through this pipe with one byte, so the parent goes on only once the lock is
  // really held.
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const char* path = file.c_str();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    const int descriptor = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    // Without LOCK_NB the child waits for its turn; 'y' means that both the open and the lock
    // succeeded.
    const char answer = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  // The parent has closed its own write end, so a child that dies without a word ends the read
  // with 0 bytes. The answer then stays 0, which is not 'y' and counts as a failure below. Only an
  // interrupted read is repeated.
  while (child > 0 && ::read(ready[0], &answer, 1) < 0 && errno == EINTR) {}
  ::close(ready[0]);
  if (child > 0 && answer != 'y') {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been killed and waited for by now, so a failed start leaves no process behind.
    return -1;
  }
  // A failed fork also arrives here, since its -1 skips both blocks above; callers test for a
  // value above 0.
  return child;
}

bool reaped(pid_t child) {
  int status = 0;
  pid_t answer = -1;
  // A signal can interrupt the wait before the child has ended, so EINTR means asking again.
  do {
    answer = ::waitpid(child, &status, 0);
  } while (answer < 0 && errno == EINTR);
  return answer == child;
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  // Keeps the permission bits and the set-id and sticky bits, and drops the file type that st_mode
  // also carries.
  return status.st_mode & 07777;
}

TEST(InstanceLockTest, MakesFolderAndEmptyFileForTheOwnerOnly) {
  TemporaryFolder folder;
  const auto lockFile = folder / "data" / "vorell" / "instance.lock";
  // With no mask in force, the modes found below are the ones the code asked for. Under a mask of
  // 077, a file requested with 0666 would also end up as 0600 and pass. The mask belongs to the
  // whole process, so it is put back right after the attempt.
  const mode_t previousMask = ::umask(0);

  auto lock = tryInstanceLock(lockFile);
  ::umask(previousMask);

  ASSERT_TRUE(lock.has_value());
  ASSERT_TRUE(lock->descriptor().has_value());
  EXPECT_EQ(modeOf(lockFile), 0600u);
  EXPECT_EQ(modeOf(lockFile.parent_path()), 0700u);
  EXPECT_EQ(std::filesystem::file_size(lockFile), 0u);
}

TEST(InstanceLockTest, ASecondAttemptFindsTheLockHeldUntilTheFirstEnds) {
  TemporaryFolder folder;
  const auto lockFile = folder / "instance.lock";
  auto first = tryInstanceLock(lockFile);
  ASSERT_TRUE(first && first->descriptor());

  auto whileHeld = tryInstanceLock(lockFile);
  // Destroying the first lock must release it; the file itself may stay, as only the lock on it
  // counts.
  first.reset();
  auto afterwards = tryInstanceLock(lockFile);

  EXPECT_FALSE(whileHeld.has_value());
  ASSERT_TRUE(afterwards.has_value());
  EXPECT_TRUE(afterwards->descriptor().has_value());
}

enum class LeftOver { emptyFile, fileWithBytes, fileOfAKilledHolder };

struct StaleCase {
  const char* name;
  LeftOver leftOver;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
  // raw bytes.
  friend void PrintTo(const StaleCase& row, std::ostream* out) { *out << row.name; }
};

class StaleLockTest : public ::testing::TestWithParam<StaleCase> {};

// Nobody holds the lock of a file left behind, so the first attempt takes it.
TEST_P(StaleLockTest, IsTakenOverAtTheFirstAttempt) {
  TemporaryFolder folder;
  const auto lockFile = folder / "instance.lock";
  switch (GetParam().leftOver) {
    case LeftOver::emptyFile:
      VorellTest::writeFile(lockFile, "");
      break;
    case LeftOver::fileWithBytes:
      VorellTest::writeFile(lockFile, "12345\n");
      break;
    case LeftOver::fileOfAKilledHolder: {
      const pid_t holder = startHolder(lockFile);
      ASSERT_GT(holder, 0) << "the holder never took the lock";
      // Only noted here and asserted after the kill, because a failed ASSERT returns at once and
      // would leave the holder running.
      const bool heldWhileAlive = !tryInstanceLock(lockFile).has_value();
      ::kill(holder, SIGKILL);
      // Reaped, the holder's descriptors are closed and its lock is gone.
      ASSERT_TRUE(reaped(holder));
      ASSERT_TRUE(heldWhileAlive);
      break;
    }
  }
  // Both must stay untouched: a lock that is free at the first attempt gives no reason to pause or
  // to look for another copy.
  int pauses = 0;
  bool askedAnyone = false;

  InstanceLock lock = acquireInstanceLock(lockFile, InstanceLockWaiting{[&] { ++pauses; },
                                                                        [&] {
                                                                          askedAnyone = true;
                                                                          return std::nullopt;
                                                                        },
                                                                        [] { FAIL() << "gave way"; }});

  EXPECT_TRUE(lock.descriptor().has_value());
  EXPECT_EQ(pauses, 0);
  EXPECT_FALSE(askedAnyone);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleLockTest,
                         ::testing::Values(StaleCase{"emptyFile", LeftOver::emptyFile},
                                           StaleCase{"fileWithBytes", LeftOver::fileWithBytes},
                                           StaleCase{"fileOfAKilledHolder", LeftOver::fileOfAKilledHolder}),
                         VorellTest::CaseName{});

enum class Holder { nobody, runningCopy, otherProgram, letsGoAfterFivePauses };

struct AcquireCase {
  const char* name;
  Holder holder;
  bool held;
  int pauses;
  bool gaveWay;
  const char* lastLine;  // the end of the last log line, or "" for no new line  friend void PrintTo(const AcquireCase&
                         // row, std::ostream* out) { *out << row.name; }
};

class AcquireInstanceLockTest : public ::testing::TestWithParam<AcquireCase> {};

TEST_P(AcquireInstanceLockTest, WaitsAsksAndGivesWayOrGoesOn) {
  const AcquireCase& row = GetParam();
  TemporaryFolder folder;
  const auto lockFile = folder / "instance.lock";
  // -1 stands for no descriptor to close, both when nobody holds the lock and after the holder has
  // let go.
  int otherHolder = row.holder == Holder::nobody ? -1 : holdLock(lockFile);
  int pauses = 0;
  bool gaveWay = false;
  const std::string lineBefore = lastLogLine();
  InstanceLockWaiting waiting{[&] {
                                ++pauses;
                                // Closing the only descriptor of that open frees the lock during
                                // the fifth pause, so the attempt after it succeeds and the count
                                // stays at 5.
                                if (row.holder == Holder::letsGoAfterFivePauses && pauses == 5) {
                                  ::close(otherHolder);
                                  otherHolder = -1;
                                }
                              },
                              [&]() -> std::optional<VorellPlatform::RunningCopy> {
                                if (row.holder != Holder::runningCopy) return std::nullopt;
                                // The process id only has to differ from this one; the row checks
                                // that an answer leads to giving way.
                                return VorellPlatform::RunningCopy{::getpid() + 1, "/opt/vorell/vorell"};
                              },
                              [&] { gaveWay = true; }};

  InstanceLock lock = acquireInstanceLock(lockFile, waiting);

  EXPECT_EQ(lock.descriptor().has_value(), row.held);
  EXPECT_EQ(pauses, row.pauses);
  EXPECT_EQ(gaveWay, row.gaveWay);
  // An empty ending means that nothing may be logged, so the last line must still be the one from
  // before.
  if (std::string(row.lastLine).empty()) {
    EXPECT_EQ(lastLogLine(), lineBefore);
  } else {
    EXPECT_TRUE(lastLogLine().ends_with(row.lastLine)) << lastLogLine();
  }
  if (otherHolder >= 0) ::close(otherHolder);
}

// A lock that stays held costs 20 pauses, whoever holds it. What follows depends on the search: a
// copy that is found makes the caller give way, and none found makes it log a line and go on
// without the lock.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcquireInstanceLockTest,
    ::testing::Values(AcquireCase{"free", Holder::nobody, true, 0, false, ""},
                      AcquireCase{"quittingCopyLetsGo", Holder::letsGoAfterFivePauses, true, 5, false, ""},
                      AcquireCase{"runningCopyComesForward", Holder::runningCopy, false, 20, true, ""},
                      AcquireCase{
                          "otherProgramHoldsIt", Holder::otherProgram, false, 20, false,
                          "! the lock that keeps a second Vorell out is held, and no Vorell could be found running; "
                          "Vorell goes on without it"}),
    VorellTest::CaseName{});

TEST(InstanceLockTest, AFolderThatCannotBeMadeRunsWithoutTheLock) {
  TemporaryFolder folder;
  // A plain file takes the folder's name, so any path below it fails with ENOTDIR, the error
  // number expected in the log line.
  VorellTest::writeFile(folder / "data", "a file where the folder should be");

  InstanceLock lock = acquireInstanceLock(folder / "data" / "vorell" / "instance.lock", InstanceLockWaiting{});

  EXPECT_FALSE(lock.descriptor().has_value());
  EXPECT_TRUE(
      lastLogLine().ends_with("! the lock that keeps a second Vorell out could not be made (the file could "
                              "not be opened, error " +
                              std::to_string(ENOTDIR) + "); Vorell goes on without it"))
      << lastLogLine();
}

TEST(InstanceLockTest, NoFolderAtAllRunsWithoutTheLock) {
  InstanceLock lock = acquireInstanceLock(std::nullopt, InstanceLockWaiting{});

  EXPECT_FALSE(lock.descriptor().has_value());
  EXPECT_TRUE(
      lastLogLine().ends_with("! the lock that keeps a second Vorell out could not be made (no folder for "
                              "it could be found); Vorell goes on without it"))
      << lastLogLine();
}

struct LocationCase {
  const char* name;
  const char* dataHome;  // nullptr: unset
  const char* home;
  std::optional<std::string> expected;
  friend void PrintTo(const LocationCase& row, std::ostream* out) { *out << row.name; }
};

class InstanceLockUrlTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(InstanceLockUrlTest, FollowsTheDataFolderRules) {
  const LocationCase& row = GetParam();
  // Copied into strings, because the pointer from getenv may no longer hold the old value once
  // setenv has run.
  const std::optional<std::string> savedData =
      std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
  const std::optional<std::string> savedHome =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  // A null value removes the variable, which is a different case from setting it to an empty
  // string.
  auto set = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
  set("XDG_DATA_HOME", row.dataHome);
  set("HOME", row.home);

  auto found = Vorell::instanceLockURL();

  set("XDG_DATA_HOME", savedData ? savedData->c_str() : nullptr);
  set("HOME", savedHome ? savedHome->c_str() : nullptr);
  // Checked only after both variables are restored, since a failed ASSERT leaves the test at once.
  if (row.expected) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->string(), *row.expected);
  } else {
    EXPECT_FALSE(found.has_value());
  }
}

// Only an absolute data folder counts: "share" and the empty string both fall back to .local/share
// under the home folder. A relative home such as "anna" is no fallback either, so no location is
// found.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceLockUrlTest,
    ::testing::Values(
        LocationCase{"dataHome", "/d/share", "/home/anna", "/d/share/vorell/instance.lock"},
        LocationCase{"relativeDataHomeIgnored", "share", "/home/anna", "/home/anna/.local/share/vorell/instance.lock"},
        LocationCase{"emptyDataHomeIgnored", "", "/home/anna", "/home/anna/.local/share/vorell/instance.lock"},
        LocationCase{"homeOnly", nullptr, "/home/anna", "/home/anna/.local/share/vorell/instance.lock"},
        LocationCase{"nothing", nullptr, nullptr, std::nullopt},
        LocationCase{"relativeHome", nullptr, "anna", std::nullopt}),
    VorellTest::CaseName{});

}  // namespace
