#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellPlatform/Updates/ReleaseArchive.h"
#include "VorellPlatform/Updates/UpdateInstaller.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using VorellPlatform::UpdateInstaller::Failure;
using VorellPlatform::UpdateInstaller::replaceFromArchive;
using VorellTest::folderSnapshot;
using VorellTest::ReleaseEntry;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// A prefix of an installed copy, standing in a folder of its own beside a neighbour, so that
// anything written outside the prefix is seen.
class InstalledPrefix {
public:
  TemporaryFolder folder;
  fs::path around = folder / "around";
  fs::path prefix = around / "prefix";

  InstalledPrefix() {
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/vorell");
    fs::create_directories(around / "neighbour");
    VorellTest::writeFile(prefix / "bin/a", "old a\n");
    VorellTest::writeFile(prefix / "bin/c", "old c\n");
    VorellTest::writeFile(prefix / "share/vorell/installed-files", "bin/a\nbin/c\n");
    VorellTest::writeFile(around / "neighbour/kept", "not ours\n");
  }

  ~InstalledPrefix() {
    // Read-only folders of a case go back to writable so that the folder can be removed.
    for (const auto& item : fs::recursive_directory_iterator(folder.path())) {
      if (item.is_directory() && !item.is_symlink()) fs::permissions(item.path(), fs::perms(0755));
    }
  }

  std::optional<Failure> install(const std::vector<ReleaseEntry>& entries,
                                 const Vorell::TransactionCalls& calls = Vorell::TransactionCalls::system()) {
    const fs::path archive = folder / "release.tar.gz";
    const QByteArray bytes = VorellTest::releaseArchive(entries);
    VorellTest::writeFile(archive, bytes.toStdString());
    return replaceFromArchive(archive, prefix, calls);
  }
};

// What the prefix must hold once the release is in: what it held, with every entry of the release
// over it (kinds and bytes; modes are the installer's).
std::map<std::string, std::string> withRelease(std::map<std::string, std::string> before,
                                               const std::vector<ReleaseEntry>& entries) {
  for (auto& [name, description] : before) description = description.substr(description.find_first_of("/:-"));
  for (const ReleaseEntry& entry : entries) {
    fs::path name = fs::path(entry.name).lexically_normal();
    if (name.string().ends_with('/')) name = name.parent_path();
    if (name.empty() || name == ".") continue;
    for (fs::path above = name.parent_path(); !above.empty(); above = above.parent_path()) before[above.string()] = "/";
    before[name.string()] = entry.name.ends_with('/')   ? "/"
                            : !entry.linkTarget.empty() ? "->" + entry.linkTarget
                                                        : ":" + entry.contents;
  }
  return before;
}

struct PrefixCase {
  const char* name;
  // What an earlier release or the user left in the prefix.
  std::function<void(InstalledPrefix&)> arrange;
  std::vector<ReleaseEntry> entries;
  // Absent: the release is installed.
  std::optional<Failure::Kind> refused;
  friend void PrintTo(const PrefixCase& row, std::ostream* out) { *out << row.name; }
};

class ReleaseOverPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ReleaseOverPrefixTest, LeavesThePrefixWhollyOldOrWhollyNewAndNothingOutside) {
  const PrefixCase& row = GetParam();
  InstalledPrefix copy;
  row.arrange(copy);
  const auto before = folderSnapshot(copy.prefix);
  const auto outsideBefore = folderSnapshot(copy.folder.path());

  const std::optional<Failure> failure = copy.install(row.entries);

  // Nothing outside the prefix changed, whatever happened inside it.
  auto outside = folderSnapshot(copy.folder.path());
  auto expectedOutside = outsideBefore;
  std::erase_if(outside, [](const auto& item) { return item.first.starts_with("around/prefix"); });
  std::erase_if(expectedOutside, [](const auto& item) { return item.first.starts_with("around/prefix"); });
  expectedOutside.erase("release.tar.gz");
  outside.erase("release.tar.gz");
  EXPECT_EQ(outside, expectedOutside);
  if (row.refused) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, *row.refused) << failure->detail;
    EXPECT_EQ(folderSnapshot(copy.prefix), before);
  } else {
    ASSERT_FALSE(failure.has_value()) << failure->detail;
    EXPECT_EQ(folderSnapshot(copy.prefix, false), withRelease(before, row.entries));
  }
}

const auto leaveAsIs = [](InstalledPrefix&) {};

const std::vector<ReleaseEntry> threeFiles{{"./", {}, {}},
                                           {"./share/docs/deep/readme", "read me\n", {}},
                                           {"./bin/a", "new a\n", {}},
                                           {"./bin/b", "new b\n", {}},
                                           {"./bin/c", "new c\n", {}},
                                           {"./share/vorell/installed-files", "bin/a\nbin/b\nbin/c\n", {}}};

INSTANTIATE_TEST_SUITE_P(
    Archives, ReleaseOverPrefixTest,
    ::testing::Values(
        PrefixCase{"threeFiles", leaveAsIs, threeFiles, std::nullopt},
        PrefixCase{"overAReadOnlyFile",
                   [](InstalledPrefix& copy) { fs::permissions(copy.prefix / "bin/a", fs::perms(0444)); }, threeFiles,
                   std::nullopt},
        PrefixCase{"linkChainsThatStayInsideToAFile",
                   leaveAsIs,
                   {{"lib/libx.so.1", "library\n", {}},
                    {"lib/libx.so", {}, "libx.so.1"},
                    {"current", {}, "lib/libx.so"},
                    {"lib/again", {}, "../current"}},
                   std::nullopt},
        // A folder stands where the release has a file: the files before it stay old and the
        // folders made for the release go.
        PrefixCase{"aFolderWhereAFileIs",
                   [](InstalledPrefix& copy) {
                     fs::create_directories(copy.prefix / "bin/b");
                     VorellTest::writeFile(copy.prefix / "bin/b/inside", "user's\n");
                   },
                   threeFiles, Failure::Kind::cannotWrite},
        PrefixCase{"aFileWhereAFolderIs",
                   [](InstalledPrefix& copy) { VorellTest::writeFile(copy.prefix / "lib", "a file\n"); },
                   {{"bin/a", "new a\n", {}}, {"lib/", {}, {}}, {"lib/x", "x\n", {}}},
                   Failure::Kind::cannotWrite},
        PrefixCase{"aReadOnlyFolder",
                   [](InstalledPrefix& copy) { fs::permissions(copy.prefix / "bin", fs::perms(0555)); }, threeFiles,
                   Failure::Kind::cannotWrite},
        // Each link names a place inside the tree, yet the chain climbs out of it.
        PrefixCase{"aLinkChainOut",
                   leaveAsIs,
                   {{"sub/", {}, {}}, {"sub/up", {}, ".."}, {"esc", {}, "sub/up/.."}},
                   Failure::Kind::unsafe},
        PrefixCase{"aLinkThroughANameNotYetThere",
                   leaveAsIs,
                   {{"bin/a", "new a\n", {}}, {"esc", {}, "later/../../outside"}},
                   Failure::Kind::unsafe},
        PrefixCase{"aLinkToAFolderThenAFileUnderIt",
                   leaveAsIs,
                   {{"bin/a", "new a\n", {}}, {"lnk", {}, "share"}, {"lnk/file", "through\n", {}}},
                   Failure::Kind::unsafe},
        PrefixCase{
            "aLinkToAFolder", leaveAsIs, {{"bin/a", "new a\n", {}}, {"lnk", {}, "share"}}, Failure::Kind::unsafe},
        PrefixCase{"aLinkThroughALinkOfThePrefix",
                   [](InstalledPrefix& copy) { fs::create_directory_symlink("..", copy.prefix / "up"); },
                   {{"bin/a", "new a\n", {}}, {"esc", {}, "up/neighbour/kept"}},
                   Failure::Kind::unsafe},
        // An earlier release left a link that leaves the prefix: a file under it is never
        // written where it points.
        PrefixCase{"aFileUnderAnEarlierLinkOut",
                   [](InstalledPrefix& copy) { fs::create_directory_symlink("../neighbour", copy.prefix / "esc"); },
                   {{"bin/a", "new a\n", {}}, {"esc/", {}, {}}, {"esc/PWNED", "outside\n", {}}},
                   Failure::Kind::unsafe},
        PrefixCase{"aFileUnderAnEarlierLinkInside",
                   [](InstalledPrefix& copy) { fs::create_directory_symlink("share", copy.prefix / "lib"); },
                   {{"bin/a", "new a\n", {}}, {"lib/x", "x\n", {}}},
                   Failure::Kind::unsafe}),
    VorellTest::CaseName{});

// Fails the n-th change the installer makes (or its n-th rename), and with `onward` every one
// after it too.
class FailingAt : public Vorell::TransactionCalls {
public:
  FailingAt(int failing, bool onward = false, bool renamesOnly = false)
      : failing_(failing), onward_(onward), renamesOnly_(renamesOnly) {}
  mutable int changes = 0;

  int createAt(int folder, const char* name, int flags, mode_t mode) const override {
    return fails() ? -1 : TransactionCalls::createAt(folder, name, flags, mode);
  }
  int makeFolderAt(int folder, const char* name, mode_t mode) const override {
    return fails() ? -1 : TransactionCalls::makeFolderAt(folder, name, mode);
  }
  int makeLinkAt(const char* target, int folder, const char* name) const override {
    return fails() ? -1 : TransactionCalls::makeLinkAt(target, folder, name);
  }
  long write(int descriptor, const void* buffer, std::size_t count) const override {
    return fails() ? -1 : TransactionCalls::write(descriptor, buffer, count);
  }
  int fsync(int descriptor) const override { return fails() ? -1 : TransactionCalls::fsync(descriptor); }
  int renameAt(int fromFolder, const char* from, int toFolder, const char* to) const override {
    return fails(true) ? -1 : TransactionCalls::renameAt(fromFolder, from, toFolder, to);
  }
  int removeAt(int folder, const char* name, bool isFolder) const override {
    return fails() ? -1 : TransactionCalls::removeAt(folder, name, isFolder);
  }

private:
  bool fails(bool rename = false) const {
    if (renamesOnly_ && !rename) return false;
    ++changes;
    if (changes < failing_ || (changes > failing_ && !onward_)) return false;
    errno = EIO;
    return true;
  }
  int failing_;
  bool onward_;
  bool renamesOnly_;
};

const std::vector<ReleaseEntry> mixedRelease{{"bin/", {}, {}},
                                             {"bin/a", "new a\n", {}},
                                             {"bin/b", "new b\n", {}},
                                             {"share/docs/readme", "read me\n", {}},
                                             {"share/vorell/current", {}, "installed-files"},
                                             {"bin/c", "new c\n", {}},
                                             {"share/vorell/installed-files", "bin/a\nbin/b\nbin/c\n", {}}};

// Every change the install makes, failed in turn: making a folder, staging, flushing, each rename
// of the commit: the prefix is byte for byte the old one each time, until the install goes through.
TEST(ReleaseInstallFaultTest, AFailureAtAnyStepLeavesThePrefixAsItWas) {
  int failing = 1;
  for (;; ++failing) {
    InstalledPrefix copy;
    const auto before = folderSnapshot(copy.prefix);
    const FailingAt calls(failing);
    const std::optional<Failure> failure = copy.install(mixedRelease, calls);
    if (!failure) {
      EXPECT_EQ(folderSnapshot(copy.prefix, false), withRelease(before, mixedRelease));
      break;
    }
    EXPECT_EQ(failure->kind, Failure::Kind::cannotWrite) << failure->detail;
    EXPECT_EQ(folderSnapshot(copy.prefix), before) << "the change failed: " << failing;
    ASSERT_LT(failing, 200);
  }
  // Two folders, five files and a link staged, each file written and flushed, four old files
  // set aside and six renames: the commit's renames were among the steps failed.
  EXPECT_GT(failing, 20);
}

// When the renames that take an install back fail too, the failure says so rather than that
// nothing changed.
TEST(ReleaseInstallFaultTest, SaysSoWhenTheOldFilesCannotBePutBack) {
  InstalledPrefix copy;
  // bin/a is set aside and replaced by the first two renames; from the third (bin/b's) on, every
  // rename fails, those that would put bin/a back included.
  const FailingAt calls(3, true, true);
  const std::optional<Failure> failure = copy.install(mixedRelease, calls);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::partlyReplaced) << failure->detail;
}

// A copy under /usr as a package installs it, but every file the running user's own, as root's
// are when root runs it: only dpkg's list of the package's files tells it from one to replace.
struct PackageCase {
  const char* name;
  // The dpkg list written under the root, and what it holds; none without a database.
  const char* listName;
  const char* listed;
  bool ownPrefix;
  friend void PrintTo(const PackageCase& row, std::ostream* out) { *out << row.name; }
};

class InstalledCopyTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(InstalledCopyTest, APackagesProgramIsOnlyToldOfWhoeverOwnsIt) {
  const PackageCase& row = GetParam();
  TemporaryFolder root;
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/vorell");
  VorellTest::writeFile(root / "usr/bin/vorell", "program\n");
  VorellTest::writeFile(root / "usr/share/vorell/installed-files", "bin/vorell\nshare/vorell/installed-files\n");
  fs::create_directories(root / "var/lib/dpkg/info");
  if (row.listName) VorellTest::writeFile(root / "var/lib/dpkg/info" / row.listName, row.listed);

  const auto copy = VorellPlatform::UpdateInstaller::copyOf(root / "usr/bin/vorell", root.path());

  EXPECT_EQ(copy.ownPrefix, row.ownPrefix);
  EXPECT_EQ(copy.prefix, fs::weakly_canonical(root / "usr"));
}

INSTANTIATE_TEST_SUITE_P(
    Databases, InstalledCopyTest,
    ::testing::Values(PackageCase{"noPackage", nullptr, "", true},
                      PackageCase{"listedByThePackage", "vorell.list",
                                  "/.\n/usr\n/usr/bin\n/usr/bin/vorell\n/usr/share/vorell/installed-files\n", false},
                      PackageCase{"listedForAnArchitecture", "vorell:amd64.list", "/usr/bin/vorell\n", false},
                      PackageCase{"thePackageListsOtherFiles", "vorell.list", "/usr/bin/vorell-old\n/usr/share\n",
                                  true},
                      PackageCase{"anotherPackagesList", "vorellish.list", "/usr/bin/vorell\n", true}),
    VorellTest::CaseName());

}  // namespace
