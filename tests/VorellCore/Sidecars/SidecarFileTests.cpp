/*
 * Checks that a sidecar is read whole or not at all, within a size cap, even while something else
 * changes it. One table sets up real files; another injects errors and mid-read changes through a
 * FileCalls subclass, so that they strike at a chosen moment. A race against a real writer thread
 * tests the same promise without injection. The remaining tests cover snapshots of several names,
 * confirming one snapshot against an earlier one, and reducing several readings to one decision.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "tests/Support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

using namespace Vorell;
using SidecarFile::Reading;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Builds a situation in the folder and names the path to read.
using Arrange = std::function<fs::path(const TemporaryFolder&)>;

struct ReadCase {
  const char* name;
  // A function rather than a path, because the temporary folder exists only once the test body
  // runs.
  Arrange arrange;
  // The largest size still accepted, in bytes: with a cap of 16, 16 bytes are read and 17 are
  // refused.
  std::int64_t cap;
  Reading expected;
};

class SidecarRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SidecarRead, GivesWholeContentsAbsentOrUnreadable) {
  TemporaryFolder folder;
  fs::path path = GetParam().arrange(folder);

  Reading reading = SidecarFile::read(path, GetParam().cap);

  EXPECT_EQ(reading, GetParam().expected);
}

// Uses one fixed name, which the linkToFile row relies on when it points its link at
// s.vorell.json.
fs::path file(const TemporaryFolder& folder, const std::string& bytes) {
  VorellTest::writeFile(folder / "s.vorell.json", bytes);
  return folder / "s.vorell.json";
}

// Absent means that the path leads to nothing; unreadable means that something is there but can't
// be given whole. A file over the cap is therefore unreadable, not cut short, and an empty file is
// contents of length zero, not absent. The 300 character name is beyond the 255 that common file
// systems allow.
INSTANTIATE_TEST_SUITE_P(
    Files, SidecarRead,
    ::testing::Values(
        ReadCase{"missing", [](const auto& f) { return f / "none.json"; }, 16, Reading::absent()},
        ReadCase{"folderIsAFile",
                 [](const auto& f) {
                   VorellTest::writeFile(f / "plain", "x");
                   // Goes through a regular file as if it were a folder, which the system reports
                   // as ENOTDIR rather than ENOENT.
                   return f / "plain" / "s.json";
                 },
                 16, Reading::absent()},
        ReadCase{"nameTooLong", [](const auto& f) { return f / std::string(300, 'n'); }, 16, Reading::absent()},
        ReadCase{"directory",
                 [](const auto& f) {
                   fs::create_directory(f / "d.json");
                   return f / "d.json";
                 },
                 16, Reading::unreadable()},
        ReadCase{"exactlyTheCap", [](const auto& f) { return file(f, std::string(16, 'a')); }, 16,
                 Reading::contents(std::string(16, 'a'))},
        ReadCase{"oneOverTheCap", [](const auto& f) { return file(f, std::string(17, 'a')); }, 16,
                 Reading::unreadable()},
        ReadCase{"marksCap", [](const auto& f) { return file(f, std::string(SidecarFile::marksCap, 'm')); },
                 SidecarFile::marksCap, Reading::contents(std::string(SidecarFile::marksCap, 'm'))},
        ReadCase{"marksCapPlusOne", [](const auto& f) { return file(f, std::string(SidecarFile::marksCap + 1, 'm')); },
                 SidecarFile::marksCap, Reading::unreadable()},
        ReadCase{"empty", [](const auto& f) { return file(f, ""); }, 16, Reading::contents("")},
        ReadCase{"linkToFile",
                 [](const auto& f) {
                   file(f, "{}");
                   // The target is relative and is resolved from the link's own folder, so it
                   // reaches the file written just above.
                   fs::create_symlink("s.vorell.json", f / "link.json");
                   return f / "link.json";
                 },
                 16, Reading::contents("{}")},
        ReadCase{"danglingLink",
                 [](const auto& f) {
                   // Reading follows the link and finds nothing, so this is absent, although
                   // pathMayExist below answers true for a link of this sort.
                   fs::create_symlink("gone.json", f / "link.json");
                   return f / "link.json";
                 },
                 16, Reading::absent()},
        ReadCase{"fifo",
                 [](const auto& f) {
                   ::mkfifo((f / "pipe.json").c_str(), 0600);
                   // Nobody ever writes to this pipe, so a plain blocking open for reading would
                   // wait for ever and hang the test instead of failing it.
                   return f / "pipe.json";
                 },
                 16, Reading::unreadable()}),
    VorellTest::CaseName());

// Fails one call, or changes the file in the middle of a read, as another program could.
class Faults : public FileCalls {
public:
  // Each rule is given the path, so it can single out one file, and it may also act as a signal
  // that the call is about to happen. An unset rule lets the call through.
  std::function<int(const char*)> failStat;  // errno to fail stat with, 0 to pass
  std::function<int(const char*)> failOpen;
  std::function<int(const char*)> failLstat;
  // Mutable because pread is const, yet has to clear this hook once it has run.
  mutable std::function<void()> beforeRead;
  // Runs before every read, not only the first.
  std::function<void()> beforeEveryRead;
  // An errno given to every read that gets this far, with 0 for none; unlike beforeRead it is not
  // used up.
  int failReadWith = 0;
  // Counts down with each interrupted read: starting at 2, two reads fail with EINTR and the third
  // goes on.
  mutable int interruptReads = 0;

  int stat(const char* path, struct ::stat* status) const override {
    return fail(failStat, path) ? -1 : FileCalls::stat(path, status);
  }
  int open(const char* path, int flags) const override {
    return fail(failOpen, path) ? -1 : FileCalls::open(path, flags);
  }
  int lstat(const char* path, struct ::stat* status) const override {
    return fail(failLstat, path) ? -1 : FileCalls::lstat(path, status);
  }
  // The hooks run before a failure is chosen, so a change to the file happens even when the read
  // itself then fails.
  long pread(int descriptor, void* buffer, std::size_t count, std::int64_t offset) const override {
    if (beforeRead) {
      // Moved out of the member before it runs, so that later reads find no hook and the running
      // function is not destroyed by the reset.
      auto once = beforeRead;
      beforeRead = nullptr;
      once();
    }
    if (beforeEveryRead) beforeEveryRead();
    if (interruptReads > 0) {
      --interruptReads;
      errno = EINTR;
      return -1;
    }
    if (failReadWith != 0) {
      errno = failReadWith;
      return -1;
    }
    return FileCalls::pread(descriptor, buffer, count, offset);
  }

private:
  // Sets errno only when the call is to fail, as the caller sees -1 and then looks at errno. The
  // rule runs in either case, which lets a rule that returns 0 be used for its side effect.
  static bool fail(const std::function<int(const char*)>& rule, const char* path) {
    int error = rule ? rule(path) : 0;
    if (error == 0) return false;
    errno = error;
    return true;
  }
};

// The new bytes are complete under another name before the rename swaps them in. A reader that
// already opened the old file keeps reading the old one, while the path now leads to a different
// file.
void replaceByRename(const fs::path& path, const std::string& bytes) {
  VorellTest::writeFile(path.string() + ".new", bytes);
  fs::rename(path.string() + ".new", path);
}

struct FaultCase {
  const char* name;
  std::function<void(Faults&, const fs::path&)> arrange;
  // What one read gives, and what a read made again while the file changed under it gives.
  Reading once;
  Reading settled;
  // GoogleTest finds this when it prints a parameter; without it a failing row would be shown as
  // raw bytes.
  friend void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }
};

class SidecarReadFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SidecarReadFault, NeverGivesPartOrStaleContents) {
  // Gives each way of reading its own folder, file and Faults. Sharing them would spoil the second
  // reading, because the first uses up beforeRead and leaves the file changed.
  auto readWith = [&](const std::function<Reading(const fs::path&, const Faults&)>& how) {
    TemporaryFolder folder;
    fs::path path = folder / "s.vorell.json";
    // These are 13 bytes, well under the cap of 64, so no row's result comes from the size limit.
    VorellTest::writeFile(path, "{\"version\":1}");
    Faults faults;
    GetParam().arrange(faults, path);
    return how(path, faults);
  };

  // A Read object takes a single look, while SidecarFile::read looks again when the file changed
  // under it.
  Reading once = readWith([](const fs::path& path, const Faults& faults) {
    SidecarFile::Read read(path, 64, faults);
    return read.perform();
  });
  Reading settled =
      readWith([](const fs::path& path, const Faults& faults) { return SidecarFile::read(path, 64, faults); });

  EXPECT_EQ(once, GetParam().once);
  EXPECT_EQ(settled, GetParam().settled);
}

int always(int error) {
  return error;
}

// The same bytes that the test body writes, so the two have to be changed together.
const Reading firstVersion = Reading::contents("{\"version\":1}");

// A change during the read makes a single look unreadable, and the repeated read then gives what
// is there afterwards. The replacement in replacedDuringRead is also 13 bytes long, so size alone
// can't reveal it. Changed permissions spoil one look too, though the bytes stay the same. An
// interrupted read is different: it is retried within the single look, so both results are the
// first version.
INSTANTIATE_TEST_SUITE_P(
    Faults, SidecarReadFault,
    ::testing::Values(
        FaultCase{"noReadPermission",
                  [](Faults& f, const fs::path&) { f.failOpen = [](const char*) { return always(EACCES); }; },
                  Reading::unreadable(), Reading::unreadable()},
        FaultCase{"statPermission",
                  [](Faults& f, const fs::path&) { f.failStat = [](const char*) { return always(EACCES); }; },
                  Reading::unreadable(), Reading::unreadable()},
        FaultCase{"statNotDirectory",
                  [](Faults& f, const fs::path&) { f.failStat = [](const char*) { return always(ENOTDIR); }; },
                  Reading::absent(), Reading::absent()},
        FaultCase{"goneBeforeOpen",
                  [](Faults& f, const fs::path&) { f.failOpen = [](const char*) { return always(ENOENT); }; },
                  Reading::absent(), Reading::absent()},
        // Between the status call and the open only a vanished file counts as absent.
        FaultCase{"openNotDirectory",
                  [](Faults& f, const fs::path&) { f.failOpen = [](const char*) { return always(ENOTDIR); }; },
                  Reading::unreadable(), Reading::unreadable()},
        FaultCase{
            "appendedDuringRead",
            [](Faults& f, const fs::path& p) { f.beforeRead = [p] { VorellTest::writeFile(p, "{\"version\":1} "); }; },
            Reading::unreadable(), Reading::contents("{\"version\":1} ")},
        FaultCase{"replacedDuringRead",
                  [](Faults& f, const fs::path& p) { f.beforeRead = [p] { replaceByRename(p, "{\"version\":2}"); }; },
                  Reading::unreadable(), Reading::contents("{\"version\":2}")},
        FaultCase{"permissionsChangedDuringRead",
                  [](Faults& f, const fs::path& p) { f.beforeRead = [p] { ::chmod(p.c_str(), 0640); }; },
                  Reading::unreadable(), firstVersion},
        FaultCase{"removedDuringRead", [](Faults& f, const fs::path& p) { f.beforeRead = [p] { fs::remove(p); }; },
                  Reading::unreadable(), Reading::absent()},
        // A file that never holds still is given up on, not read for ever.
        FaultCase{"replacedDuringEveryRead",
                  [](Faults& f, const fs::path& p) { f.beforeEveryRead = [p] { replaceByRename(p, "{}"); }; },
                  Reading::unreadable(), Reading::unreadable()},
        FaultCase{"readError", [](Faults& f, const fs::path&) { f.failReadWith = EIO; }, Reading::unreadable(),
                  Reading::unreadable()},
        FaultCase{"interruptedReadRetried", [](Faults& f, const fs::path&) { f.interruptReads = 2; }, firstVersion,
                  firstVersion}),
    VorellTest::CaseName());

// Another program replaces the sidecar by renaming its staged file over it, again and again,
// while this one reads: every read gives one whole version, never "unreadable".
TEST(SidecarFileTest, AReaderRacingRenamesAlwaysGetsAWholeVersion) {
  TemporaryFolder folder;
  const fs::path path = folder / "s.vorell.json";
  // Equal lengths, so a mixture of the two can be noticed only by comparing the bytes.
  const std::string versions[] = {std::string(4096, 'a'), std::string(4096, 'b')};
  VorellTest::writeFile(path, versions[0]);
  std::atomic<bool> reading{true};
  std::atomic<int> renames{0};
  // The thread uses the locals above by reference and must be joined before they go. A fatal
  // assertion before the join would return early and destroy a running thread, which ends the
  // program.
  std::thread writer([&] {
    for (int round = 0; reading.load(); ++round) {
      replaceByRename(path, versions[round % 2]);
      ++renames;
    }
  });

  int unreadable = 0;
  int torn = 0;
  int racedOnce = 0;
  // On a busy machine the writer may be off the processor for a while: read on until single
  // looks have met the race a few times, within a limit for a broken run.
  int reads = 0;
  // Both minimums have to be met: after 2000 reads with one raced look the loop goes on until the
  // third, or until a million reads.
  for (; (reads < 2000 || racedOnce < 3) && reads < 1'000'000; ++reads) {
    {
      // What a single look would have said, so the run shows that the race was met.
      SidecarFile::Read single(path, SidecarFile::marksCap);
      racedOnce += single.perform().kind() == Reading::Case::unreadable;
    }
    const Reading read = SidecarFile::read(path, SidecarFile::marksCap);
    if (read.kind() == Reading::Case::unreadable) {
      ++unreadable;
    } else if (read.bytes() != versions[0] && read.bytes() != versions[1]) {
      ++torn;
    }
  }
  // Has to come before the join, since the writer loops until it sees this.
  reading = false;
  writer.join();

  EXPECT_EQ(unreadable, 0) << "of " << reads << " reads during " << renames.load() << " renames";
  EXPECT_EQ(torn, 0);
  // Without a met rename the two zeros above would prove nothing about racing.
  EXPECT_GT(racedOnce, 0) << "no single read met a rename";
}

// A name replaced while a later name of the same snapshot is read makes the snapshot be taken
// again, so that it never holds a reading its name no longer has.
TEST(SidecarFileTest, ASnapshotDuringWhichANameChangedIsTakenAgain) {
  TemporaryFolder folder;
  const fs::path first = folder / "a.vorell.json";
  const fs::path second = folder / "b.vorell.json";
  VorellTest::writeFile(first, "1");
  VorellTest::writeFile(second, "1");
  Faults faults;
  bool replaced = false;
  // Used for its timing, not to fail: when the second file is first opened, the first has already
  // been read as 1 and is now replaced by 2. The flag keeps this to one time, as replacing it on
  // each pass would keep the snapshot from settling.
  faults.failOpen = [&](const char* opened) {
    if (!replaced && fs::path(opened) == second) {
      replaceByRename(first, "2");
      replaced = true;
    }
    return 0;
  };

  const auto snapshot = SidecarFile::snapshot({first, second}, 16, faults);

  ASSERT_TRUE(replaced);
  EXPECT_EQ(snapshot.readings, (std::vector<Reading>{Reading::contents("2"), Reading::contents("1")}));
}

// ENAMETOOLONG is 63 on macOS and 36 on Linux, so the second loop compares with the constant
// instead of expecting false for 63 everywhere.
TEST(SidecarFileTest, MissingMeansOnlyTheThreeAbsentErrors) {
  for (int error : {ENOENT, ENOTDIR, ENAMETOOLONG}) EXPECT_TRUE(SidecarFile::meansAbsent(error)) << error;
  for (int error : {0, EACCES, EIO, ELOOP, EILSEQ, 63, 64, -1}) {
    EXPECT_EQ(SidecarFile::meansAbsent(error), error == ENAMETOOLONG) << error;
  }
}

TEST(SidecarFileTest, PathMayExistUnlessSurelyMissing) {
  TemporaryFolder folder;
  fs::create_symlink("gone", folder / "dangling");
  Faults unsearchable;
  // A refused lookup doesn't show that the path is missing, so the answer has to stay true.
  unsearchable.failLstat = [](const char*) { return EACCES; };

  EXPECT_FALSE(SidecarFile::pathMayExist(folder / "none"));
  EXPECT_TRUE(SidecarFile::pathMayExist(folder / "dangling"));
  EXPECT_TRUE(SidecarFile::pathMayExist(folder / "none", unsearchable));
}

TEST(SidecarFileTest, SnapshotsConfirmByReadingsNotByNames) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "a.vorell.json", "{}");
  auto before = SidecarFile::snapshot({folder / "a.vorell.json", folder / "a.orbek.json"}, 16);
  // Carries the same readings over to other names: contents, then absent. The snapshots are
  // unequal, yet moved is confirmed against before. Writing b.orbek.json afterwards turns the
  // second reading into contents, which is a conflict.
  fs::rename(folder / "a.vorell.json", folder / "b.vorell.json");
  auto moved = SidecarFile::snapshot({folder / "b.vorell.json", folder / "b.orbek.json"}, 16);
  VorellTest::writeFile(folder / "b.orbek.json", "{}");
  auto changed = SidecarFile::snapshot({folder / "b.vorell.json", folder / "b.orbek.json"}, 16);
  // Reads the same files as changed, so the cap of 17 instead of 16 is the only reason for the
  // refusal.
  auto otherCap = SidecarFile::snapshot({folder / "b.vorell.json", folder / "b.orbek.json"}, 17);

  EXPECT_NE(before, moved);
  // Has to be fatal, because std::get on the other alternative would throw in the next check.
  ASSERT_TRUE(std::holds_alternative<SidecarFile::Snapshot>(moved.confirmUnchanged(before)));
  EXPECT_EQ(std::get<SidecarFile::Snapshot>(moved.confirmUnchanged(before)), moved);
  EXPECT_EQ(std::get<SidecarFile::Refusal>(changed.confirmUnchanged(before)), SidecarFile::Refusal::conflict);
  EXPECT_TRUE(std::holds_alternative<SidecarFile::Refusal>(otherCap.confirmUnchanged(changed)));
  EXPECT_FALSE(before.allAbsent());
  EXPECT_TRUE(SidecarFile::snapshot({}, 16).allAbsent());
  EXPECT_TRUE(SidecarFile::snapshot({folder / "x.json"}, 16).allAbsent());
}

struct DecideCase {
  const char* name;
  std::vector<Reading> readings;
  SidecarFile::Decided expected;
  // How many neighbouring names belong to one stem. It stands last so that most rows can leave it
  // at 2, the current and the earlier word.
  int groupSize = 2;
};

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, ReadsOneRepresentativePerStem) {
  std::vector<fs::path> urls{"/c/a.vorell.json", "/c/a.orbek.json", "/c/b.vorell.json", "/c/b.orbek.json"};
  // Keeps names and readings equal in number: noNames cuts the list to nothing, and four readings
  // leave it as it is.
  urls.resize(GetParam().readings.size(), "/c/extra.json");

  EXPECT_EQ(SidecarFile::decide(GetParam().groupSize, urls, GetParam().readings), GetParam().expected);
}

const Reading none = Reading::absent();
const Reading bad = Reading::unreadable();
// Stops at the first NUL, which is why bytesAfterNulDiffer builds its strings with an explicit
// length of 4.
Reading has(const char* bytes) {
  return Reading::contents(bytes);
}
using SidecarFile::Decided;

// The first reading in a group that is not absent speaks for its stem, and the stems are then
// compared. In firstUnreadable that is a.orbek.json against b.vorell.json, and one unreadable side
// is enough to differ. Equal JSON in another order or spacing agrees and the first bytes are
// given; text that is not JSON has to match exactly. With groups of one, a.vorell.json and
// a.orbek.json are compared with each other, so 1 and 2 differ.
INSTANTIATE_TEST_SUITE_P(
    Readings, Decide,
    ::testing::Values(
        DecideCase{"nothing", {none, none, none, none}, Decided::absent()},
        DecideCase{"noNames", {}, Decided::absent()},
        DecideCase{"current", {has("1"), none, none, none}, Decided::contents("1")},
        DecideCase{"earlierWord", {none, has("1"), none, none}, Decided::contents("1")},
        // Within a stem the current word represents the group; the earlier word is not compared.
        DecideCase{"currentWinsOverEarlier", {has("1"), has("2"), none, none}, Decided::contents("1")},
        DecideCase{"onlyUnreadable", {bad, none, none, none}, Decided::unreadable()},
        DecideCase{"allUnreadable", {bad, none, bad, none}, Decided::unreadable()},
        DecideCase{
            "sameUnderTwoStems", {has("{\"a\":1}"), none, none, has("{\"a\":1}")}, Decided::contents("{\"a\":1}")},
        DecideCase{"sameJsonOtherOrder",
                   {has("{\"a\":1,\"b\":[2]}"), none, has("{ \"b\": [2], \"a\": 1 }"), none},
                   Decided::contents("{\"a\":1,\"b\":[2]}")},
        DecideCase{"fragmentsCompareAsJson", {has("1"), none, has(" 1 "), none}, Decided::contents("1")},
        DecideCase{"different",
                   {has("{\"a\":1}"), none, none, has("{\"a\":2}")},
                   Decided::differ("a.vorell.json", "b.orbek.json")},
        DecideCase{"laterUnreadable", {has("1"), none, bad, none}, Decided::differ("a.vorell.json", "b.vorell.json")},
        DecideCase{"firstUnreadable", {none, bad, has("1"), none}, Decided::differ("a.orbek.json", "b.vorell.json")},
        DecideCase{
            "notJsonDiffers", {has("x"), none, has("x "), none}, Decided::differ("a.vorell.json", "b.vorell.json")},
        DecideCase{"deepNestingDiffers",
                   {has("[[1]]"), none, has(("[" + std::string(100000, '[')).c_str()), none},
                   Decided::differ("a.vorell.json", "b.vorell.json")},
        // Equal documents followed by different bytes after a NUL are not the same document.
        DecideCase{"bytesAfterNulDiffer",
                   {Reading::contents(std::string("{}\0a", 4)), none, Reading::contents(std::string("{}\0b", 4)), none},
                   Decided::differ("a.vorell.json", "b.vorell.json")},
        DecideCase{"groupOfOne", {has("1"), has("2"), none, none}, Decided::differ("a.vorell.json", "a.orbek.json"), 1},
        DecideCase{"groupBelowOne", {none, has("2"), none, none}, Decided::contents("2"), 0}),
    VorellTest::CaseName());

}  // namespace
