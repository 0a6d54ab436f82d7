/*
 * Checks which staged files a sweep removes: those whose writer is gone, whatever their age, and
 * not those still held open or locked, nor entries that merely resemble them. One parameterized
 * test crosses 14 folder entries with three ways of starting a sweep, giving 42 runs. The
 * remaining tests use a live transaction, a killed child process and supplied clock times. Sweeps
 * that run on a worker are waited for through the global thread pool before the folder is
 * examined.
 */
#include "VorellCore/Sidecars/StagedLeftovers.h"

#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// These two names have the shapes a sweep accepts: an upper-case UUID with .json, and a capture
// prefix with a six-character tail. The cases below vary one detail at a time, such as a seventh
// character in the tail.
const std::string stagedSidecar = ".vorell-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json";
const std::string stagedCapture = ".vorell-capture-Ab12Cd";

// Sets both access and modification time to the given number of seconds ago. A link is aged
// itself, not its target. A failed assertion here returns from this helper alone, and the calling
// test goes on.
void ageBy(const fs::path& path, int seconds) {
  struct ::timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

enum class Entry { file, lockedFile, openFile, folder, linkToOldFile };

struct SweepCase {
  const char* name;
  std::string fileName;
  Entry entry;
  int ageSeconds;
  bool removed;
};

// How the folder comes to be swept: directly, by the library's listing, or by a folder scan.
struct Trigger {
  const char* name;
  std::function<void(const fs::path&)> run;
};

// Test parameters hold an index into this list, so a new trigger also needs its index among the
// values of the instantiation below. The names become part of the test names and must stay
// letters, digits or underscores.
const std::vector<Trigger> triggers{
    {"sweep", [](const fs::path& folder) { StagedLeftovers::sweep(folder); }},
    {"listing", [](const fs::path& folder) { (void)CaptureStore(folder).items(10); }},
    {"scan",
     [](const fs::path& folder) {
       (void)CaptureSidecars::hasSidecars(folder / "shot.png", CaptureItem::Kind::image);
       // The scan sweeps on a worker.
       QThreadPool::globalInstance()->waitForDone();
     }},
};

class StagedSweep : public ::testing::TestWithParam<std::tuple<SweepCase, std::size_t>> {};

// Creates one entry, ages it, runs the trigger and compares whether the entry is gone with the
// row's expectation. The descriptor in held plays the living writer, in this same process.
TEST_P(StagedSweep, RemovesOnlyFilesOfWritersThatAreGone) {
  const auto& [sweepCase, triggerIndex] = GetParam();
  TemporaryFolder folder;
  const fs::path path = folder / sweepCase.fileName;
  int held = -1;
  switch (sweepCase.entry) {
    case Entry::file:
      writeFile(path, "{}");
      break;
    case Entry::lockedFile:
      writeFile(path, "{}");
      // The lock belongs to this open descriptor, so it has to stay open until the sweep has run.
      held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_TRUE(StagedLeftovers::holdWhileWriting(held));
      break;
    case Entry::openFile:
      // A writer between creating its file and taking the lock.
      writeFile(path, "{}");
      // No lock is taken here: the open descriptor alone must keep the file, both at age 0 and at
      // 120 seconds.
      held = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
      break;
    case Entry::folder:
      fs::create_directory(path);
      break;
    case Entry::linkToOldFile:
      writeFile(folder / "target", "{}");
      // Target and link are both old, so neither age can be what spares the link.
      ageBy(folder / "target", 3600);
      fs::create_symlink(folder / "target", path);
      break;
  }
  // Ageing comes last because creating or writing the entry sets fresh times.
  ageBy(path, sweepCase.ageSeconds);

  triggers[triggerIndex].run(folder.path());

  // symlink_status looks at the link itself; following it would report on the target instead.
  EXPECT_EQ(!fs::exists(fs::symlink_status(path)), sweepCase.removed);
  if (held >= 0) ::close(held);
}

// The age differs between rows with the same outcome, which shows that it does not decide: an
// abandoned file goes at 0 and at 120 seconds, a held one stays at both.
INSTANTIATE_TEST_SUITE_P(
    Cases, StagedSweep,
    ::testing::Combine(
        ::testing::Values(SweepCase{"oldSidecar", stagedSidecar, Entry::file, 120, true},
                          SweepCase{"oldCapture", stagedCapture, Entry::file, 120, true},
                          SweepCase{"recentSidecar", stagedSidecar, Entry::file, 0, true},
                          SweepCase{"recentCapture", stagedCapture, Entry::file, 0, true},
                          SweepCase{"heldOpenBeforeItsLock", stagedSidecar, Entry::openFile, 0, false},
                          SweepCase{"oldAndHeldOpen", stagedCapture, Entry::openFile, 120, false},
                          SweepCase{"oldButItsWriterLives", stagedSidecar, Entry::lockedFile, 120, false},
                          SweepCase{"oldCaptureWriterLives", stagedCapture, Entry::lockedFile, 120, false},
                          SweepCase{"lowerCaseUuid", ".vorell-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.json", Entry::file,
                                    120, false},
                          SweepCase{"earlierProductWord", ".orbek-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json",
                                    Entry::file, 120, false},
                          SweepCase{"aSidecar", "shot.vorell.json", Entry::file, 120, false},
                          SweepCase{"captureTailTooLong", ".vorell-capture-Ab12Cd3", Entry::file, 120, false},
                          SweepCase{"folderNamedLikeOne", stagedSidecar, Entry::folder, 120, false},
                          SweepCase{"linkNamedLikeOne", stagedSidecar, Entry::linkToOldFile, 120, false}),
        ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{2})),
    [](const ::testing::TestParamInfo<std::tuple<SweepCase, std::size_t>>& row) {
      // Joins row and trigger, as in oldSidecar_sweep, so that each of the combinations has its
      // own name.
      return std::string(std::get<0>(row.param).name) + "_" + triggers[std::get<1>(row.param)].name;
    });

// Returns the first staged name in directory order, which is unspecified, so callers should have
// at most one such file in the folder. Gives nullopt when there is none.
std::optional<fs::path> stagedFileIn(const TemporaryFolder& folder) {
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    if (StagedLeftovers::isStagedName(entry.path().filename().string())) return entry.path();
  }
  return std::nullopt;
}

// Making the transaction already puts a staged file in the folder. The file is aged by ten minutes
// and swept while the transaction lives, and the commit afterwards proves that the staged contents
// were still usable.
TEST(StagedLeftovers, ALiveTransactionKeepsItsStagedFileHoweverOld) {
  TemporaryFolder folder;
  auto made = SidecarFile::Transaction::make(SidecarFile::snapshot({folder / "shot.vorell.json"}, 1024),
                                             std::string("{}"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SidecarFile::Transaction>>(made));
  const auto staged = stagedFileIn(folder);
  ASSERT_TRUE(staged);
  ageBy(*staged, 600);

  const auto removed = StagedLeftovers::sweep(folder.path());

  EXPECT_TRUE(removed.empty());
  EXPECT_TRUE(fs::exists(*staged));
  EXPECT_EQ(std::get<std::unique_ptr<SidecarFile::Transaction>>(made)->commit(), std::nullopt);
  EXPECT_EQ(VorellTest::readFile(folder / "shot.vorell.json"), "{}");
}

// SIGKILL cannot be caught, so the child runs no destructor that could tidy up its staged file,
// while the kernel closes its descriptors and thereby ends its hold. The file is not aged, so the
// sweep must remove it on the strength of its dead writer.
TEST(StagedLeftovers, AWriterKilledWhileStagingLeavesAFileTheNextSweepRemovesAtOnce) {
  TemporaryFolder folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto made = SidecarFile::Transaction::make(SidecarFile::snapshot({folder / "shot.vorell.json"}, 1024),
                                               std::string("{}"), std::nullopt);
    ::raise(SIGKILL);
    ::_exit(made.index() == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child reaches its _exit just if the signal failed to end it; this assertion then stops the
  // test. Waiting first also ensures that the child's descriptors are closed before the sweep.
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto staged = stagedFileIn(folder);
  ASSERT_TRUE(staged);

  const auto removed = StagedLeftovers::sweep(folder.path());

  EXPECT_EQ(removed, std::vector<std::string>{staged->filename().string()});
  EXPECT_FALSE(fs::exists(*staged));
}

// A reader that lists the folder for its own ends sweeps it on a worker, once, and again only a
// minute later.
TEST(StagedLeftovers, AListingReaderSweepsAFolderOnceAMinute) {
  TemporaryFolder folder;
  const auto start = std::chrono::system_clock::now();
  // Writes a file and returns its name as the listing that a reader would hand over.
  const auto leave = [&](const std::string& name) {
    writeFile(folder / name, "{}");
    return std::vector<std::string>{name};
  };
  // Returns whether a sweep was started, after waiting for the worker, so that the file checks
  // that follow see its finished work. The time is passed in, which spares the test a real minute
  // of waiting.
  const auto swept = [&](const std::vector<std::string>& names, std::chrono::system_clock::time_point now) {
    const bool started = StagedLeftovers::sweepNamesNowAndThen(folder.path(), names, now);
    QThreadPool::globalInstance()->waitForDone();
    return started;
  };

  EXPECT_TRUE(swept(leave(stagedSidecar), start));
  EXPECT_FALSE(fs::exists(folder / stagedSidecar));
  // Thirty seconds after the first sweep no new one starts, although this name was not in the
  // first listing.
  EXPECT_FALSE(swept(leave(stagedCapture), start + std::chrono::seconds(30)));
  EXPECT_TRUE(fs::exists(folder / stagedCapture));
  // The file left by the refused call is used again: 61 seconds after the first sweep it is
  // removed.
  EXPECT_TRUE(swept({stagedCapture}, start + std::chrono::seconds(61)));
  EXPECT_FALSE(fs::exists(folder / stagedCapture));
}

}  // namespace
