/*
 * Takes StagedFile through its life in a real folder: created under a temporary name, filled by
 * writing, appending or copying, then moved to its final name, discarded or left in place.
 * FailingCalls makes one named step fail with a chosen errno, and the tests compare the reported
 * error with what is left on disk. The main rule is that the final name holds either the old
 * contents or the whole new ones, with no staged file left beside it. Errors are errno values, 0
 * for success.
 */
#include "VorellCore/Files/StagedFile.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/FailingCalls.h"
#include "tests/Support/FailingSteps.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::FailingCalls;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entriesOf(const TemporaryFolder& folder) {
  std::vector<std::string> names;
  // Names starting with a dot are listed too, so a staged file left behind shows up.
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

StagedFile staged(std::variant<StagedFile, int> created) {
  // The message is built only when the check fails, which is when the variant holds the int;
  // otherwise std::get<int> would throw.
  EXPECT_TRUE(std::holds_alternative<StagedFile>(created)) << "errno " << std::get<int>(created);
  return std::move(std::get<StagedFile>(created));
}

// Stages "new", writes it and moves it over "settings.json"; the first error met, 0 when moved.
int writeOver(const TemporaryFolder& folder, const TransactionCalls& calls, StagedFile::Placement* placement) {
  auto created = StagedFile::create(folder / ".settings.json.staged", calls);
  if (const auto* error = std::get_if<int>(&created)) return *error;
  auto& file = std::get<StagedFile>(created);
  // Returning here drops the staged file unmoved, which removes it, and leaves placement as the
  // caller made it.
  if (const int error = file.write("new")) return error;
  *placement = file.moveTo(folder / "settings.json");
  return placement->moveError;
}

struct StepCase {
  const char* name;
  const char* step;
  int error;
  // Whether the new contents took the name.
  bool moved;
  // What flushing the folder after the rename reports. The name is already taken by then, so the
  // error stands beside a move that succeeded instead of undoing it.
  int flushError;
};

class StagedFileStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(StagedFileStep, EndsWithTheOldFileOrTheNewOneAndNoStagedFile) {
  TemporaryFolder folder;
  writeFile(folder / "settings.json", "old");
  const VorellTest::FailingCalls calls(GetParam().step, GetParam().error);
  // Not assigned when a step before the move fails, so those rows also rely on flushError starting
  // at 0.
  StagedFile::Placement placement;

  const int error = writeOver(folder, calls, &placement);

  EXPECT_EQ(error, GetParam().moved ? 0 : GetParam().error);
  EXPECT_EQ(placement.flushError, GetParam().flushError);
  EXPECT_EQ(readFile(folder / "settings.json"), GetParam().moved ? "new" : "old");
  EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"settings.json"});
}

// The rows follow the order of the steps. Up to the rename a failure leaves the old file; from
// opening the folder on, the new one has the name. EINVAL from the folder flush means that
// flushing is not possible there and counts as no error.
INSTANTIATE_TEST_SUITE_P(Steps, StagedFileStep,
                         ::testing::Values(StepCase{"nothingFails", "", 0, true, 0},
                                           StepCase{"createFails", "create", EACCES, false, 0},
                                           StepCase{"diskFull", "write", ENOSPC, false, 0},
                                           StepCase{"writeTakesNothing", "write nothing", EIO, false, 0},
                                           StepCase{"flushFails", "fsync file", EIO, false, 0},
                                           StepCase{"closeFails", "close", EIO, false, 0},
                                           StepCase{"renameFails", "rename", EXDEV, false, 0},
                                           StepCase{"folderCannotBeOpened", "open folder", EACCES, true, EACCES},
                                           StepCase{"folderFlushFails", "fsync folder", EIO, true, EIO},
                                           StepCase{"folderCannotBeFlushedHere", "fsync folder", EINVAL, true, 0}),
                         VorellTest::CaseName());

TEST(StagedFile, NeverReplacingLeavesATakenNameAsItIs) {
  TemporaryFolder folder;
  writeFile(folder / "shot.png", "theirs");
  auto file = staged(StagedFile::create(folder / ".shot.staged"));
  ASSERT_EQ(file.write("mine"), 0);

  // A refused move leaves the file staged, so the same object can be tried under the next name.
  const auto taken = file.moveTo(folder / "shot.png", StagedFile::Replacing::never);
  const auto free = file.moveTo(folder / "shot (2).png", StagedFile::Replacing::never);

  EXPECT_EQ(taken.moveError, EEXIST);
  EXPECT_TRUE(free.moved());
  EXPECT_EQ(readFile(folder / "shot.png"), "theirs");
  EXPECT_EQ(readFile(folder / "shot (2).png"), "mine");
  EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"shot (2).png", "shot.png"}));
}

TEST(StagedFile, IsPrivateAndNeverOpensAnExistingNameOrLink) {
  TemporaryFolder folder;
  // The mask can only be read by setting another one, so it is put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  writeFile(folder / "precious", "keep me");
  fs::create_symlink(folder / "precious", folder / ".link.staged");

  const auto overLink = StagedFile::create(folder / ".link.staged");
  auto file = staged(StagedFile::create(folder / ".new.staged"));

  // Creation is exclusive: a symlink at the name counts as taken and is not followed to precious.
  EXPECT_EQ(std::get<int>(overLink), EEXIST);
  EXPECT_EQ(readFile(folder / "precious"), "keep me");
  struct ::stat status {};
  ASSERT_EQ(::fstat(file.descriptor(), &status), 0);
  // For the owner alone, less what the mask takes away: with a mask of 022 this is 0600.
  EXPECT_EQ(status.st_mode & 0777, 0600 & ~mask);
}

TEST(StagedFile, AFileDroppedBeforeItsMoveIsRemovedAndAnAdoptedOneToo) {
  TemporaryFolder folder;
  writeFile(folder / ".finished", "from elsewhere");
  {
    auto written = staged(StagedFile::create(folder / ".written"));
    ASSERT_EQ(written.write("x"), 0);
    auto unwritten = staged(StagedFile::create(folder / ".unwritten"));
    // The adopted file was written by something else, but from here on it is removed like one
    // created by StagedFile.
    auto adopted = StagedFile::adopt(folder / ".finished");
    // Never written, so still open: the move is refused with EBADF, and no early appears in the
    // list below.
    EXPECT_EQ(unwritten.moveTo(folder / "early").moveError, EBADF);
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{".finished", ".unwritten", ".written"}));
  }

  EXPECT_TRUE(entriesOf(folder).empty());
}

// A lock taken on the open file lasts while the file is staged, past the close of writing, and
// ends with the move: what tells a live writer's file from a killed one's.
TEST(StagedFile, ALockOnTheOpenFileLastsUntilTheMove) {
  TemporaryFolder folder;
  auto file = staged(StagedFile::create(folder / ".locked"));
  ASSERT_EQ(::flock(file.descriptor(), LOCK_EX | LOCK_NB), 0);
  // Without this, write would close the descriptor and the lock would end with it.
  file.keepOpenWhileStaged();
  ASSERT_EQ(file.write("x"), 0);
  // flock belongs to the open file description, so a second open in this process competes for the
  // lock as another process would.
  const int other = ::open((folder / ".locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);

  const bool lockedWhileStaged = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ASSERT_TRUE(file.moveTo(folder / "placed").moved());
  const bool freeAfterTheMove = ::flock(other, LOCK_EX | LOCK_NB) == 0;
  ::close(other);

  EXPECT_TRUE(lockedWhileStaged);
  EXPECT_TRUE(freeAfterTheMove);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(StagedFile, AReplacementEndsWithTheOldFileOrTheNewOneWhateverFails) {
  VorellTest::expectOldOrNewWhateverFails("notes.txt", [](const fs::path& folder, const TransactionCalls& calls) {
    const int error = StagedFile::replace(folder / "notes.txt", "new", calls);
    // The helper expects nothing for success and a text for a failure.
    return error == 0 ? std::nullopt : std::optional<std::string>(std::strerror(error));
  });
}

// The user's modes stay with a replaced file; a new one is as readable as any file they make.
TEST(StagedFile, AReplacedFileKeepsItsModesAndANewOneHasTheEverydayOnes) {
  TemporaryFolder folder;
  writeFile(folder / "taken.txt", "old");
  fs::permissions(folder / "taken.txt", fs::perms(0640));

  ASSERT_EQ(StagedFile::replace(folder / "taken.txt", "new"), 0);
  ASSERT_EQ(StagedFile::replace(folder / "free.txt", "new"), 0);

  EXPECT_EQ(fs::status(folder / "taken.txt").permissions(), fs::perms(0640));
  // With a mask of 022 this is 0644, not the private 0600 that a staged file is created with.
  EXPECT_EQ(fs::status(folder / "free.txt").permissions(), fs::perms(0666 & ~currentUmask()));
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"free.txt", "taken.txt"}));
}

TEST(StagedFile, ReplacingAFolderFailsAndLeavesIt) {
  TemporaryFolder folder;
  fs::create_directory(folder / "taken");
  writeFile(folder / "taken" / "inside", "x");

  // The kernel does not rename a file over a folder. Besides the error, the staged file must be
  // gone and the folder's contents untouched.
  const int error = StagedFile::replace(folder / "taken", "new");

  EXPECT_NE(error, 0);
  EXPECT_EQ(readFile(folder / "taken" / "inside"), "x");
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"taken"});
}

// A copy made in the kernel, or by reading and writing where the kernel cannot (across file
// systems), holds every byte and the source's modes; a failure leaves the staged file to be
// removed with it.
TEST(StagedFile, CopiesARegularFileWholeWithItsModes) {
  // The kernel refuses to copy between these two files, as between two file systems.
  struct AcrossDisks : FailingCalls {
    using FailingCalls::FailingCalls;
    // EXDEV is what sends copyFrom to reading and writing by hand; another error of this step,
    // such as ENOSPC in the diskFull row, ends the copy.
    long copyRange(int, int, std::size_t) const override {
      errno = EXDEV;
      return -1;
    }
  };
  const struct {
    const char* name;
    bool acrossDisks;
    const char* step;
    int error;
    int expected;
  } rows[] = {{"inTheKernel", false, "", 0, 0},
              {"byHand", true, "", 0, 0},
              {"diskFull", false, "copy", ENOSPC, ENOSPC},
              {"diskFullByHand", true, "write", ENOSPC, ENOSPC},
              {"sourceCannotBeOpened", false, "open", EACCES, EACCES},
              {"flushFails", false, "fsync file", EIO, EIO}};
  TemporaryFolder folder;
  // Larger than one piece copied by hand.
  std::string bytes(3 << 20, '\0');
  // The pattern repeats every 251 bytes, which no power of two is a multiple of, so a piece of
  // such a size that was lost, doubled or misplaced would not match.
  for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at * 7 % 251);
  writeFile(folder / "source.mp4", bytes);
  fs::permissions(folder / "source.mp4", fs::perms(0640));

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const FailingCalls inTheKernel(row.step, row.error);
    const AcrossDisks byHand(row.step, row.error);
    // The cast gives both branches the base type, so the reference binds to one of the two objects
    // above without a copy.
    const TransactionCalls& calls = row.acrossDisks ? static_cast<const TransactionCalls&>(byHand) : inTheKernel;
    const auto path = folder / (std::string(".") + row.name);
    auto file = staged(StagedFile::create(path, calls));

    const int error = file.copyFrom(folder / "source.mp4");

    EXPECT_EQ(error, row.expected);
    if (error == 0) {
      // Compared inside EXPECT_TRUE, so that a mismatch does not print two strings of 3 MiB.
      EXPECT_TRUE(readFile(path) == bytes);
      EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    }
    // After a failed copy the staged name still exists, so it is discarded in both cases.
    file.discard();
    EXPECT_FALSE(fs::exists(path));
  }
}

// A file arriving in pieces is whole once written, never moves while still open, and takes no
// piece after it is written.
TEST(StagedFile, PiecesAppendedAreWrittenWholeAndMoveOnlyOnceEnded) {
  TemporaryFolder folder;
  auto file = staged(StagedFile::create(folder / ".release.staged"));

  EXPECT_EQ(file.append("first "), 0);
  // An empty piece is no error and does not end the file.
  EXPECT_EQ(file.append(""), 0);
  EXPECT_EQ(file.append("second "), 0);
  // Refused because the file is still open. It stays usable: write adds the last piece and closes
  // it, and the second move succeeds.
  EXPECT_EQ(file.moveTo(folder / "release.tar").moveError, EBADF);
  EXPECT_EQ(file.write("last"), 0);
  EXPECT_EQ(file.append("late"), EBADF);
  EXPECT_TRUE(file.moveTo(folder / "release.tar").moved());

  EXPECT_EQ(readFile(folder / "release.tar"), "first second last");
  EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"release.tar"});
}

TEST(StagedFile, CopiesOnlyARegularFileAndNeverWaitsOnAPipe) {
  TemporaryFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  auto file = staged(StagedFile::create(folder / ".copy"));

  // Opening a pipe to read normally waits for a writer, and none ever comes here, so the test
  // would hang if copyFrom waited.
  EXPECT_EQ(file.copyFrom(folder / "pipe"), EINVAL);
  // The refused pipe leaves the staged file able to take another copy, which fails for its own
  // reason.
  EXPECT_EQ(file.copyFrom(folder / "missing"), ENOENT);
}

// The written file handed to a folder's own staging stays after the staged file is dropped.
TEST(StagedFile, AFileLeftInPlaceIsNotRemoved) {
  TemporaryFolder folder;
  {
    auto file = staged(StagedFile::create(folder / "movie.mp4"));
    ASSERT_EQ(file.write("whole"), 0);
    // Gives up only the removal: the file keeps the name it was created under, and no move is
    // needed.
    file.leaveInPlace();
  }

  EXPECT_EQ(readFile(folder / "movie.mp4"), "whole");
}

}  // namespace
