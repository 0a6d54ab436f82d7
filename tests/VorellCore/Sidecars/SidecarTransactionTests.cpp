/*
 * Drives sidecar writes and removals through a Transaction on real files in a temporary folder. A
 * snapshot of the sidecar names goes into Transaction::make, which stages new contents in a file
 * beside them, and commit() renames that file into place and removes the earlier name. Changes
 * made by others between those steps must end in a refusal, not in lost data. Substitute call
 * objects make a chosen file call fail, act right after the rename, or count overlapping renames.
 * After each outcome the tests look at the contents or the entries left in the folder.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/FailingCalls.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Vorell;
using SidecarFile::Failure;
using SidecarFile::PosixError;
using SidecarFile::Reading;
using SidecarFile::Refusal;
using SidecarFile::Transaction;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Read limit in bytes handed to snapshot(). A sidecar above it is not read whole, which the
// removal table uses with a file of 1025 bytes.
constexpr std::int64_t cap = 1024;

// The picture's current and earlier sidecar names.
struct Names {
  fs::path current;
  fs::path earlier;
  // The current name goes first: it is the one a commit writes, and the other is the one it clears
  // away.
  std::vector<fs::path> urls() const { return {current, earlier}; }
};

Names namesIn(const TemporaryFolder& folder) {
  return {folder / "shot.vorell.json", folder / "shot.orbek.json"};
}

std::vector<std::string> folderEntries(const TemporaryFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make whole-list comparisons
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

// Unwraps the transaction by moving it out, hence the parameter by value. An error is recorded as
// a test failure and gives null, so callers must assert the pointer before they use it.
std::unique_ptr<Transaction> made(std::variant<std::unique_ptr<Transaction>, PosixError> result) {
  auto* transaction = std::get_if<std::unique_ptr<Transaction>>(&result);
  EXPECT_NE(transaction, nullptr);
  return transaction ? std::move(*transaction) : nullptr;
}

mode_t modeOf(const fs::path& path) {
  struct ::stat status {};
  ::stat(path.c_str(), &status);
  // Keeps only the permission bits, since st_mode also holds the file type.
  return status.st_mode & 0777;
}

// --- Replacements that succeed -------------------------------------------------------------

struct ReplaceCase {
  const char* name;
  std::function<void(const Names&)> arrange;
  mode_t expectedMode;
};

class SidecarReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(SidecarReplace, MovesTheStagedFileInPlace) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  GetParam().arrange(names);
  // The mask can only be read by setting one, so it is set and put back at once. It belongs to the
  // whole process.
  const mode_t mask = ::umask(022);
  ::umask(mask);

  auto transaction =
      made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("new"), std::nullopt));
  ASSERT_TRUE(transaction);
  ASSERT_TRUE(transaction->staged());
  // A file created fresh is subject to the umask: 0600 under 022 stays 0600, but a mask with owner
  // bits would narrow it. Modes copied from an old sidecar are expected exactly, whatever the
  // mask. The mode must already be right on the staged file, because the rename carries it over
  // unchanged.
  EXPECT_EQ(modeOf(*transaction->staged()), GetParam().expectedMode == 0600 ? (0600 & ~mask) : GetParam().expectedMode);

  EXPECT_EQ(transaction->commit(), std::nullopt);

  EXPECT_EQ(readFile(names.current), "new");
  EXPECT_EQ(modeOf(names.current), GetParam().expectedMode == 0600 ? (0600 & ~mask) : GetParam().expectedMode);
  EXPECT_FALSE(fs::exists(names.earlier));
  EXPECT_FALSE(transaction->staged());
}

// The mode comes from the sidecar that exists, even if only the earlier name does, as the 0640 row
// shows. With no old sidecar the new file is private to its owner.
INSTANTIATE_TEST_SUITE_P(Cases, SidecarReplace,
                         ::testing::Values(ReplaceCase{"nothingThereCreatesPrivateFile", [](const Names&) {}, 0600},
                                           ReplaceCase{"keepsModeOfTheOldSidecar",
                                                       [](const Names& names) {
                                                         writeFile(names.current, "old");
                                                         ::chmod(names.current.c_str(), 0644);
                                                       },
                                                       0644},
                                           ReplaceCase{"earlierNameIsRemoved",
                                                       [](const Names& names) {
                                                         writeFile(names.earlier, "old");
                                                         ::chmod(names.earlier.c_str(), 0640);
                                                       },
                                                       0640},
                                           ReplaceCase{"hardLinkOfTheOldSidecarIsRemoved",
                                                       [](const Names& names) {
                                                         writeFile(names.current, "old");
                                                         ::chmod(names.current.c_str(), 0600);
                                                         // Both names are now one file. The commit's own
                                                         // rename drops its link count from 2 to 1, and that
                                                         // change must not be mistaken for another writer's.
                                                         fs::create_hard_link(names.current, names.earlier);
                                                       },
                                                       0600}),
                         VorellTest::CaseName());

// A folder where something happens to the names right after the commit's rename.
class AfterRename : public TransactionCalls {
public:
  explicit AfterRename(std::function<void(const char* renamedTo)> then) : then_(std::move(then)) {}
  // The hook runs after the real rename and before the result is returned, so the commit meets the
  // altered folder in the steps that follow.
  int rename(const char* from, const char* to) const override {
    const int result = TransactionCalls::rename(from, to);
    then_(to);
    return result;
  }

private:
  std::function<void(const char*)> then_;
};

TEST(SidecarReplaceLink, NameThatIsTheNewSidecarItselfStays) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  writeFile(names.current, "old");
  fs::create_hard_link(names.current, names.earlier);
  // The earlier name becomes another link of whatever the current name becomes.
  const AfterRename calls([&](const char* to) {
    ::unlink(names.earlier.c_str());
    ::link(to, names.earlier.c_str());
  });
  auto transaction =
      made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("new"), std::nullopt, calls));
  ASSERT_TRUE(transaction);
  EXPECT_EQ(transaction->commit(), std::nullopt);
  EXPECT_EQ(readFile(names.current), "new");
  // The earlier name now leads to the same file as the current one, so the commit leaves it in
  // place and still reports success.
  EXPECT_EQ(readFile(names.earlier), "new");
}

TEST(SidecarReplaceRecheck, AnotherNameChangedAfterTheRenameIsNotRemoved) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  writeFile(names.current, "old");
  writeFile(names.earlier, "old");
  // A writer elsewhere changes the earlier name right after this commit's rename.
  const AfterRename calls([&](const char*) { writeFile(names.earlier, "theirs"); });
  auto transaction =
      made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("new"), std::nullopt, calls));
  ASSERT_TRUE(transaction);

  const auto failure = transaction->commit();

  ASSERT_TRUE(failure);
  // The rename has already happened, so this is not the plain conflict that leaves everything
  // untouched: the new contents are in place, and only the removal of the earlier name was held
  // back.
  EXPECT_TRUE(std::holds_alternative<SidecarFile::UnverifiedChange>(*failure));
  EXPECT_EQ(readFile(names.current), "new");
  EXPECT_EQ(readFile(names.earlier), "theirs");
}

// --- Changes between staging and commit are refused, and nothing is touched --------------

struct ConflictCase {
  const char* name;
  std::function<void(const Names&)> change;
};

class SidecarConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(SidecarConflict, RefusesAndLeavesTheOtherWritersFiles) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  writeFile(names.current, "mine");
  ::chmod(names.current.c_str(), 0644);
  auto transaction =
      made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("new"), std::nullopt));
  ASSERT_TRUE(transaction);
  GetParam().change(names);
  // The state to preserve is read after the change, because the other writer's version is what
  // must survive the refused commit.
  const std::string current = readFile(names.current);
  const bool earlierExists = fs::exists(names.earlier);
  const mode_t mode = modeOf(names.current);

  EXPECT_EQ(transaction->commit(), Failure(Refusal::conflict));

  EXPECT_EQ(readFile(names.current), current);
  EXPECT_EQ(modeOf(names.current), mode);
  EXPECT_EQ(fs::exists(names.earlier), earlierExists);
  // The transaction is still alive here, so the refused commit itself must have removed the staged
  // file rather than left it to the destructor.
  EXPECT_EQ(folderEntries(folder).size(), earlierExists ? 2u : 1u);
}

// Equal contents are not enough for a commit. The mode row keeps the bytes and turns 0644 into
// 0600, and the group row passes -1 to leave the owner as it is. The last row adds a name that was
// absent when the snapshot was taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarConflict,
    ::testing::Values(ConflictCase{"contentsChanged", [](const Names& n) { writeFile(n.current, "theirs"); }},
                      ConflictCase{"modeChanged", [](const Names& n) { ::chmod(n.current.c_str(), 0600); }},
                      ConflictCase{"groupChanged", [](const Names& n) { ::chown(n.current.c_str(), -1, 1); }},
                      ConflictCase{"earlierNameAppeared", [](const Names& n) { writeFile(n.earlier, "theirs"); }}),
    VorellTest::CaseName());

TEST(SidecarCommit, SecondCommitIsRefusedAndChangesNothing) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  auto transaction =
      made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("one"), std::nullopt));
  ASSERT_TRUE(transaction);
  ASSERT_EQ(transaction->commit(), std::nullopt);
  // Different contents make a second write visible: had the commit run again, "one" would be back.
  writeFile(names.current, "theirs");
  EXPECT_EQ(transaction->commit(), Failure(Refusal::conflict));
  EXPECT_EQ(readFile(names.current), "theirs");
}

// --- Failing file calls ----------------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* step;
  int error;
  bool atStaging;
};

class SidecarFailingStep : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SidecarFailingStep, LeavesTheOldSidecarWholeAndNoStagedFile) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  writeFile(names.current, "old marks");
  const VorellTest::FailingCalls calls(GetParam().step, GetParam().error);

  auto result = Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("new"), std::nullopt, calls);
  std::optional<Failure> failure;
  // A failing step can surface in two places. Errors during staging come from make(), which then
  // gives no transaction, and later ones come from commit(). Both are brought to one Failure so
  // that a single comparison checks the error number.
  if (auto* error = std::get_if<PosixError>(&result)) {
    failure = *error;
  } else {
    EXPECT_FALSE(GetParam().atStaging);
    failure = std::get<std::unique_ptr<Transaction>>(result)->commit();
  }

  EXPECT_EQ(failure, Failure(PosixError{GetParam().error}));
  EXPECT_EQ(readFile(names.current), "old marks");
  // No staged file may remain on either path. After a staging error there is no transaction left
  // to clean up, so make() must do it; after a failed rename the transaction still exists, so
  // commit() must have done it.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"shot.vorell.json"});
}

// A failed flush or close counts as much as a failed write, since the data may not have reached
// the disk. Only the rename row gets past staging.
INSTANTIATE_TEST_SUITE_P(Cases, SidecarFailingStep,
                         ::testing::Values(FailureCase{"createFails", "create", EACCES, true},
                                           FailureCase{"modeFails", "fchmod", EPERM, true},
                                           FailureCase{"diskFull", "write", ENOSPC, true},
                                           FailureCase{"flushFails", "fsync", EIO, true},
                                           FailureCase{"closeFails", "close", EIO, true},
                                           FailureCase{"renameFails", "rename", EXDEV, false}),
                         VorellTest::CaseName());

TEST(SidecarDiscard, ReleasingAnUncommittedTransactionRemovesItsStagedFile) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  auto transaction = made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::string("x"), std::nullopt));
  ASSERT_TRUE(transaction && transaction->staged());
  const std::string staged = transaction->staged()->filename().string();
  // rfind with position 0 matches at the start alone, so this is a prefix test. The whole name is
  // 8 + 36 + 5 = 49 characters.
  EXPECT_EQ(staged.rfind(".vorell-", 0), 0u);
  EXPECT_EQ(staged.size(), std::string(".vorell-").size() + 36 + std::string(".json").size());
  // The staged file lies in the sidecar's own folder, which keeps the later rename within one file
  // system.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{staged});
  transaction.reset();
  EXPECT_TRUE(folderEntries(folder).empty());
}

// --- Removal ---------------------------------------------------------------------------------

struct RemovalCase {
  const char* name;
  std::function<void(const Names&)> arrange;
  std::optional<Failure> expected;
  std::vector<std::string> left;
};

class SidecarRemoval : public ::testing::TestWithParam<RemovalCase> {};

// Passing no contents asks for removal, so nothing is staged and commit() only deletes names.
TEST_P(SidecarRemoval, RemovesOnlyWhatWasReadWhole) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  GetParam().arrange(names);
  auto transaction = made(Transaction::make(SidecarFile::snapshot(names.urls(), cap), std::nullopt, std::nullopt));
  ASSERT_TRUE(transaction);
  EXPECT_FALSE(transaction->staged());
  EXPECT_EQ(transaction->commit(), GetParam().expected);
  EXPECT_EQ(folderEntries(folder), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarRemoval,
    ::testing::Values(RemovalCase{"bothNames",
                                  [](const Names& n) {
                                    writeFile(n.current, "a");
                                    writeFile(n.earlier, "b");
                                  },
                                  std::nullopt,
                                  {}},
                      RemovalCase{
                          "earlierNameOnly", [](const Names& n) { writeFile(n.earlier, "b"); }, std::nullopt, {}},
                      RemovalCase{"unreadableNameRefuses",
                                  [](const Names& n) {
                                    writeFile(n.current, "a");
                                    // One byte above the limit, so this name is not read whole.
                                    // The transaction is still made, and the refusal comes at
                                    // commit; the current name stays as well, although it was
                                    // read.
                                    writeFile(n.earlier, std::string(cap + 1, 'x'));
                                  },
                                  Failure(Refusal::conflict),
                                  {"shot.orbek.json", "shot.vorell.json"}}),
    VorellTest::CaseName());

// A missing file is an ordinary answer, false, and not a PosixError, so callers can tell "nothing
// to remove" from a failed removal.
TEST(SidecarRemoveFile, MissingNameAnswersFalse) {
  TemporaryFolder folder;
  EXPECT_EQ(SidecarFile::removeFile(folder / "none.json"), (std::variant<bool, PosixError>(false)));
  writeFile(folder / "some.json", "x");
  EXPECT_EQ(SidecarFile::removeFile(folder / "some.json"), (std::variant<bool, PosixError>(true)));
}

// --- Commits of this process never overlap -----------------------------------------------------

// Counts how many renames run at once, each held long enough for another to start.
class OverlapCounter : public TransactionCalls {
public:
  int rename(const char* from, const char* to) const override {
    const int now = ++active_;
    // Raises the maximum without a lock. A failed exchange reloads `seen`, and the loop ends once
    // the stored value is at least `now`, so a smaller count never overwrites a larger one.
    int seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {}
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const int result = TransactionCalls::rename(from, to);
    --active_;
    return result;
  }
  int most() const { return most_.load(); }

private:
  // Mutable because rename() is const in the base class, yet has to count.
  mutable std::atomic<int> active_{0};
  mutable std::atomic<int> most_{0};
};

// Both threads snapshot, stage and commit the same names 20 times each. Losing a race is a normal
// result here: if the other thread commits between this one's snapshot and commit, a conflict is
// expected. Anything else counts as unexpected.
TEST(SidecarConcurrency, TwoThreadsWritingOneSidecarNeverInterleave) {
  TemporaryFolder folder;
  const Names names = namesIn(folder);
  const OverlapCounter calls;
  std::atomic<int> done{0};
  std::atomic<int> unexpected{0};
  auto writer = [&](char letter) {
    for (int round = 0; round < 20; ++round) {
      const std::string bytes(4096, letter);
      // The limit is raised to 8192 bytes because the sidecars hold 4096, which the plain cap of
      // 1024 would not let snapshot() read whole.
      auto result = Transaction::make(SidecarFile::snapshot(names.urls(), cap * 8), bytes, std::nullopt, calls);
      auto* transaction = std::get_if<std::unique_ptr<Transaction>>(&result);
      if (!transaction) {
        ++unexpected;
        continue;
      }
      auto failure = (*transaction)->commit();
      if (!failure) {
        ++done;
      } else if (*failure != Failure(Refusal::conflict)) {
        ++unexpected;
      }
    }
  };
  std::thread first(writer, 'a');
  std::thread second(writer, 'b');
  first.join();
  second.join();

  // A maximum of 1 shows that no two renames ran at once, even though each is held for a few
  // milliseconds.
  EXPECT_EQ(calls.most(), 1);
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(done.load(), 0);
  const std::string final = readFile(names.current);
  // The file must hold one writer's bytes from start to end; a mix of letters or a shorter file
  // would mean a torn write.
  EXPECT_TRUE(final == std::string(4096, 'a') || final == std::string(4096, 'b'));
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"shot.vorell.json"});
}

}  // namespace
