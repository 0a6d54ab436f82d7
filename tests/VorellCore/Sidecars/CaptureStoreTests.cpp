/*
 * Checks how captures get their names, reach the disk and are listed, and which folders may hold
 * them. A name is built from the recording's start time, then numbered until it meets neither a
 * file nor edits left under its stem; publishing chooses again if the name is taken in the
 * meantime. The save tests replace the file system calls with classes derived from
 * TransactionCalls, which note the order of steps or fail a chosen one. Several tests change TZ or
 * the XDG variables, which belong to the whole process, so they cannot share a process with other
 * tests running at the same time.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/CaptureNaming.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/KeptListing.h"
#include "tests/VorellCore/Sidecars/SimulatedFolder.h"
#include "tests/Support/TemporaryFolder.h"

#include <QUuid>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

using Clock = std::chrono::system_clock;

// 2025-03-07 01:05:02 universal time.
Clock::time_point recordingStart() {
  return Clock::time_point(std::chrono::seconds(1741309502));
}

// Folds both outcomes into one string so that a single comparison covers them. A failure shows its
// kind's number and the errno: "failure 0/20" is kind 0 with ENOTDIR on Linux.
std::string nameOf(const CaptureStore::Result<std::filesystem::path>& result) {
  if (auto* url = std::get_if<std::filesystem::path>(&result)) return url->filename().string();
  const auto& failure = std::get<CaptureStore::Failure>(result);
  return "failure " + std::to_string(static_cast<int>(failure.kind)) + "/" + std::to_string(failure.errorNumber);
}

struct ZoneCase {
  const char* name;
  const char* zone;
  std::string expected;
};

class TimestampName : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimestampName, FollowsTheGivenZone) {
  QTimeZone zone(GetParam().zone);

  std::string name = CaptureNaming::timestampName(recordingStart(), zone);

  EXPECT_EQ(name, GetParam().expected);
}

// One instant, 01:05:02 universal time, seen from four zones. New York is five hours behind on
// that date, so the name falls on the day before; Kolkata's offset of five and a half hours moves
// the minutes too. Dots stand where a clock would have colons.
INSTANTIATE_TEST_SUITE_P(Zones, TimestampName,
                         ::testing::Values(ZoneCase{"universal", "UTC", "2025-03-07 01.05.02"},
                                           ZoneCase{"eightHoursAhead", "Asia/Shanghai", "2025-03-07 09.05.02"},
                                           ZoneCase{"dayBefore", "America/New_York", "2025-03-06 20.05.02"},
                                           ZoneCase{"halfHour", "Asia/Kolkata", "2025-03-07 06.35.02"}),
                         VorellTest::CaseName());

// The current zone is read when the name is made, so a change of TZ shows at once.
class CurrentZone : public ::testing::Test {
protected:
  // Keeps a copy of TZ, as the test overwrites it; an empty optional means that it was unset.
  // TearDown must also call tzset, since the C library holds on to the zone it last read.
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    if (zone) saved_ = zone;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(CurrentZone, NewCapturesAreNamedInLocalTime) {
  TemporaryFolder folder;
  // The folder is not made beforehand; asking for a name for a new capture has to create it.
  CaptureStore store(folder / "Captures");
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();

  auto url = store.newCaptureURLNow(recordingStart(), "mp4");

  EXPECT_EQ(nameOf(url), "2025-03-07 09.05.02.mp4");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Captures"));
}

// `present` holds regular files and `links` symbolic links, all made before a name is asked for.
struct NamingCase {
  const char* name;
  std::vector<std::string> present;
  std::vector<std::pair<std::string, std::string>> links;  // name, target
  std::string extension;
  std::string expected;
};

class NewCaptureName : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NewCaptureName, NeverLandsOnAFileOrOnEditsLeftBehind) {
  TemporaryFolder folder;
  for (const auto& name : GetParam().present) writeFile(folder / name, "x");
  // The target of a symbolic link need not exist, which is how the dangling link of the table is
  // made.
  for (const auto& [name, target] : GetParam().links) ASSERT_EQ(::symlink(target.c_str(), (folder / name).c_str()), 0);
  CaptureStore store(folder.path());

  auto url = store.newCaptureURL("2025-03-07 09.05.02", GetParam().extension, false);

  EXPECT_EQ(nameOf(url), GetParam().expected);
}

// A name is free when no file has it, no capture of the same kind shares its stem, and no sidecar
// for that kind was left under the stem. A leftover .vorell.json therefore pushes a picture to
// "(2)", where it cannot pick up the old edits, but leaves a video's name alone. The dangling link
// still occupies its name, although a check that follows links would call it missing.
INSTANTIATE_TEST_SUITE_P(
    Folders, NewCaptureName,
    ::testing::Values(
        NamingCase{"emptyFolder", {}, {}, "png", "2025-03-07 09.05.02.png"},
        NamingCase{"second", {"2025-03-07 09.05.02.png"}, {}, "png", "2025-03-07 09.05.02 (2).png"},
        NamingCase{"third",
                   {"2025-03-07 09.05.02.png", "2025-03-07 09.05.02 (2).png"},
                   {},
                   "png",
                   "2025-03-07 09.05.02 (3).png"},
        NamingCase{
            "leftoverMarksSidecar", {"2025-03-07 09.05.02.vorell.json"}, {}, "png", "2025-03-07 09.05.02 (2).png"},
        NamingCase{
            "leftoverEarlierSidecar", {"2025-03-07 09.05.02.orbek.json"}, {}, "png", "2025-03-07 09.05.02 (2).png"},
        NamingCase{"cutsSidecarLeavesPictureName",
                   {"2025-03-07 09.05.02.vorell-video.json"},
                   {},
                   "png",
                   "2025-03-07 09.05.02.png"},
        NamingCase{
            "marksSidecarLeavesVideoName", {"2025-03-07 09.05.02.vorell.json"}, {}, "mp4", "2025-03-07 09.05.02.mp4"},
        NamingCase{"pictureOfSameStem", {"2025-03-07 09.05.02.jpg"}, {}, "png", "2025-03-07 09.05.02 (2).png"},
        NamingCase{
            "danglingLink", {}, {{"2025-03-07 09.05.02.png", "/nowhere/at/all"}}, "png", "2025-03-07 09.05.02 (2).png"},
        NamingCase{"unrelatedFiles", {"2025-03-07 09.05.03.png", "notes.txt"}, {}, "png", "2025-03-07 09.05.02.png"}),
    VorellTest::CaseName());

TEST(NewCaptureFolder, AFileInPlaceOfTheFolderIsNotAFolder) {
  TemporaryFolder folder;
  writeFile(folder / "file", "x");

  // With `false`, a missing folder is reported as errno 2 (ENOENT) and a file in its place as 20
  // (ENOTDIR). With `true` the failure is of another kind, because a folder cannot be made below a
  // regular file.
  EXPECT_EQ(nameOf(CaptureStore(folder / "file").newCaptureURL("a", "mp4", false)), "failure 0/20");
  EXPECT_EQ(nameOf(CaptureStore(folder / "missing").newCaptureURL("a", "mp4", false)), "failure 0/2");
  EXPECT_EQ(nameOf(CaptureStore(folder / "file" / "below").newCaptureURL("a", "png", true)), "failure 2/20");
}

TEST(NewCaptureFolder, ANameTheFolderCannotCompareFallsBackToARandomOne) {
  TemporaryFolder folder;
  CaptureStore store(folder.path());
  // The byte FF cannot occur in UTF-8, so the folder cannot be asked whether this name collides
  // with another.
  const std::string base = "capture \xFF";

  auto url = store.newCaptureURL(base, "png", false);

  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(url)) << nameOf(url);
  std::string name = std::get<std::filesystem::path>(url).filename().string();
  // The base, a space, a UUID of 36 characters and ".png": 9 + 1 + 36 + 4 = 50 bytes.
  ASSERT_EQ(name.size(), base.size() + 1 + 36 + 4);
  EXPECT_EQ(name.substr(0, base.size() + 1), base + " ");
  std::string uuid = name.substr(base.size() + 1, 36);
  // Parsing the text and writing it out again in capitals gives the same text only if it was a
  // well-formed UUID in capitals.
  EXPECT_EQ(QUuid::fromString(QString::fromLatin1(uuid.c_str())).toString(QUuid::WithoutBraces).toUpper().toStdString(),
            uuid);
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
}

TEST(PublishCapture, ANameThatAppearsJustBeforePublishingIsNeverReplaced) {
  TemporaryFolder folder;
  CaptureStore store(folder.path());
  writeFile(folder / ".finished", "new capture");
  int choices = 0;

  // The chooser is a callable, not a finished name, because publish may need another one. The
  // first choice is occupied before publish can use it, so publish asks again and gets "(2)".
  auto url = CaptureStore::publish(folder / ".finished", [&]() {
    auto chosen = store.newCaptureURL("2025-03-07 09.05.02", "png", false);
    // Another program writes under the name between choosing it and publishing.
    if (choices++ == 0) writeFile(std::get<std::filesystem::path>(chosen), "someone else's");
    return chosen;
  });

  EXPECT_EQ(nameOf(url), "2025-03-07 09.05.02 (2).png");
  EXPECT_EQ(choices, 2);
  // The other program's file keeps its contents, which a rename that replaces its target would
  // have destroyed.
  EXPECT_EQ(readFile(folder / "2025-03-07 09.05.02.png"), "someone else's");
  EXPECT_EQ(readFile(folder / "2025-03-07 09.05.02 (2).png"), "new capture");
  EXPECT_FALSE(std::filesystem::exists(folder / ".finished"));
}

// Without a name the finished file has nowhere to go. It is removed, so no hidden leftover stays
// in the folder, and the chooser's own failure is handed back.
TEST(PublishCapture, AFailedChoiceRemovesTheFinishedFile) {
  TemporaryFolder folder;
  writeFile(folder / ".finished", "new capture");

  auto url = CaptureStore::publish(folder / ".finished", [] {
    return CaptureStore::Result<std::filesystem::path>(CaptureStore::Failure::posix(EACCES));
  });

  EXPECT_EQ(nameOf(url), "failure 0/13");
  EXPECT_FALSE(std::filesystem::exists(folder / ".finished"));
}

TEST(SavePNG, WritesTheDataUnderTheNextFreeNameAndLeavesNothingElse) {
  TemporaryFolder folder;
  CaptureStore store(folder / "Captures");
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  // Both saves have the same start time, so the second must step to the next number.
  auto first = store.savePNG("first", recordingStart());
  auto second = store.savePNG("second", recordingStart());

  EXPECT_EQ(nameOf(first), "2025-03-07 01.05.02.png");
  EXPECT_EQ(nameOf(second), "2025-03-07 01.05.02 (2).png");
  EXPECT_EQ(readFile(folder / "Captures" / "2025-03-07 01.05.02 (2).png"), "second");
  std::vector<std::string> names;
  // The iterator also returns names starting with a dot, so a working file left behind would show
  // up in the comparison.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Captures")) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because folder order is not fixed. The "(2)" name comes first, as a space sorts before
  // a dot.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2025-03-07 01.05.02 (2).png", "2025-03-07 01.05.02.png"}));
  ::unsetenv("TZ");
  ::tzset();
}

// Notes the file calls of a save in order, and fails the one named.
class NotingCalls : public TransactionCalls {
public:
  // The default, an empty string, matches no step, so the calls are noted and then carried out.
  explicit NotingCalls(std::string failing = {}) : failing_(std::move(failing)) {}
  int fchmod(int descriptor, mode_t mode) const override {
    if (fails("fchmod")) return -1;
    return TransactionCalls::fchmod(descriptor, mode);
  }
  int fsync(int descriptor) const override {
    // Files and folders are flushed through the same call, so the descriptor's type is looked up
    // to tell the two steps apart.
    struct ::stat status {};
    ::fstat(descriptor, &status);
    if (fails(S_ISDIR(status.st_mode) ? "fsync folder" : "fsync file")) return -1;
    return TransactionCalls::fsync(descriptor);
  }
  const std::vector<std::string>& steps() const { return steps_; }

private:
  // Notes the step before deciding, so a failing step is in the list too. It sets errno itself,
  // because the real call that would have set it is skipped.
  bool fails(const std::string& step) const {
    steps_.push_back(step);
    if (step != failing_) return false;
    errno = EIO;
    return true;
  }
  std::string failing_;
  // Mutable because the overridden calls are const but still have to be noted.
  mutable std::vector<std::string> steps_;
};

// Includes names starting with a dot, so a forgotten working file makes a comparison fail.
std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Naming a capture from the kept listing lists no folder, and still sees what other programs
// put there: a picture whose edits would share the next name's.
TEST(SavePNG, NamesFromTheKeptListingWithoutListingTheFolder) {
  TemporaryFolder folder;
  VorellTest::SimulatedFolder counting;
  int listings = 0;
  counting.beforeListing = [&] { ++listings; };
  // Keeping the folder costs the one listing counted at the end. The store gets the same simulated
  // folder, so a listing made while naming would be counted as well.
  ASSERT_TRUE(KeptListing::keep(folder.path(), counting));
  CaptureStore store(folder.path(), counting);

  std::vector<std::string> names;
  for (const char* data : {"first", "second"}) names.push_back(nameOf(store.savePNG(data, "shot")));
  // A .jpg does not occupy "shot (3).png", but the two would share edits, so the third picture has
  // to become "shot (4).png".
  VorellTest::writeFile(folder / "shot (3).jpg", "another program's picture");
  names.push_back(nameOf(store.savePNG("third", "shot")));
  // The kept listing is not owned by the store, so it has to be ended here before the expectations
  // and later tests.
  KeptListing::stopKeeping();

  EXPECT_EQ(names, (std::vector<std::string>{"shot.png", "shot (2).png", "shot (4).png"}));
  EXPECT_EQ(listings, 1);
}

TEST(SavePNG, PutsThePictureAndThenItsNameOnDisk) {
  TemporaryFolder folder;
  CaptureStore store(folder.path());
  const NotingCalls calls;

  auto saved = store.savePNG("picture", "2025-03-07 09.05.02", calls);

  EXPECT_EQ(nameOf(saved), "2025-03-07 09.05.02.png");
  // The order matters if the machine stops midway: once the folder's flush puts the name on disk,
  // the contents behind it are already there.
  EXPECT_EQ(calls.steps(), (std::vector<std::string>{"fchmod", "fsync file", "fsync folder"}));
}

struct SaveFailureCase {
  const char* name;
  const char* failing;
};

// Both failing steps come before the folder is flushed, so the save can still withdraw its working
// file. The folder must be empty afterwards, and the caller gets the errno of the failed step.
class SavePNGFailure : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P(SavePNGFailure, FailsAndLeavesNoFile) {
  TemporaryFolder folder;
  CaptureStore store(folder.path());
  const NotingCalls calls(GetParam().failing);

  auto saved = store.savePNG("picture", "2025-03-07 09.05.02", calls);

  ASSERT_TRUE(std::holds_alternative<CaptureStore::Failure>(saved));
  EXPECT_EQ(std::get<CaptureStore::Failure>(saved).errorNumber, EIO);
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, SavePNGFailure,
                         ::testing::Values(SaveFailureCase{"permissions", "fchmod"},
                                           SaveFailureCase{"flush", "fsync file"}),
                         VorellTest::CaseName());

// `seconds` counts from now, so a negative value lies in the past. Setting times by hand avoids
// relying on how finely the file system records them.
void setModified(const std::filesystem::path& file, std::int64_t seconds) {
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

// Extensions count in either case, as A.PNG and b.Mov show. The folder f.png is listed as a
// picture, since its name decides here, whereas the sidecar scan passes over folders. The ages of
// 10, 20, 30 and 40 seconds give the order b, e, A, f, which differs from the order of creation.
TEST(CaptureListing, PicturesAndVideosNewestFirstWithoutHiddenOrOtherFiles) {
  TemporaryFolder folder;
  for (const char* name : {"A.PNG", "b.Mov", "c.txt", ".d.png", "e.jpg"}) writeFile(folder / name, "x");
  std::filesystem::create_directory(folder / "f.png");
  setModified(folder / "A.PNG", -30);
  setModified(folder / "b.Mov", -10);
  setModified(folder / "e.jpg", -20);
  setModified(folder / "f.png", -40);
  CaptureStore store(folder.path());

  // The argument is the greatest number of items wanted; the largest size_t means no limit. A
  // limit of 1 must give the newest item, so sorting has to come before cutting.
  auto all = std::get<std::vector<CaptureItem>>(store.items(std::numeric_limits<std::size_t>::max()));
  auto newest = std::get<std::vector<CaptureItem>>(store.items(1));

  std::vector<std::pair<std::string, CaptureItem::Kind>> listed;
  for (const auto& item : all) listed.emplace_back(item.url.filename().string(), item.kind);
  using Kind = CaptureItem::Kind;
  EXPECT_EQ(listed,
            (std::vector<std::pair<std::string, Kind>>{
                {"b.Mov", Kind::video}, {"e.jpg", Kind::image}, {"A.PNG", Kind::image}, {"f.png", Kind::image}}));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest.front(), all.front());
  EXPECT_GT(all.front().modified, all.back().modified);
}

// A folder that does not exist yet is simply empty, unlike the file in its place in the next test,
// which is an error.
TEST(CaptureListing, AMissingFolderListsNothing) {
  TemporaryFolder folder;

  auto items = CaptureStore(folder / "missing").items(10);

  EXPECT_EQ(items, (CaptureStore::Result<std::vector<CaptureItem>>(std::vector<CaptureItem>{})));
}

TEST(CaptureListing, AFileInPlaceOfTheFolderCannotBeListed) {
  TemporaryFolder folder;
  writeFile(folder / "file", "x");

  auto items = CaptureStore(folder / "file").items(10);

  ASSERT_TRUE(std::holds_alternative<CaptureStore::Failure>(items));
  EXPECT_EQ(std::get<CaptureStore::Failure>(items).errorNumber, ENOTDIR);
}

TEST(CaptureFolder, TheDefaultIsThePicturesFolderOfTheUsersDirectories) {
  TemporaryFolder folder;
  // The format of the xdg-user-dirs configuration: a shell-like line with the path in double
  // quotes.
  writeFile(folder / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + (folder / "Bilder").string() + "\"\n");
  std::filesystem::create_directory(folder / "Bilder");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate what `saved` points to; afterwards the pointer
  // serves only to tell whether the variable was set.
  std::string restore = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);

  auto current = CaptureStore::defaultFolder();
  auto earlier = CaptureStore::earlierDefaultFolder();

  // Put back before the expectations, so a failing comparison cannot leave the variable pointing
  // into a deleted folder.
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(current, folder / "Bilder" / "Vorell");
  EXPECT_EQ(earlier, folder / "Bilder" / "Orbek");
}

}  // namespace

// Refuses to make a file in a folder whose name contains `refused`, with `error`.
class RefusingCalls : public TransactionCalls {
public:
  RefusingCalls(std::string refused, int error) : refused_(std::move(refused)), error_(error) {}
  int create(const char* path, int flags, mode_t mode) const override {
    // Matches a part of the path. With "/locked/" that covers whatever lies below the folder, but
    // not the folder's own path, which has no slash after it.
    if (std::string(path).find(refused_) != std::string::npos) {
      errno = error_;
      return -1;
    }
    return TransactionCalls::create(path, flags, mode);
  }

private:
  std::string refused_;
  int error_;
};

struct UsableFolderCase {
  const char* name;
  // Relative to a fresh folder holding "file" (a regular file) and "locked" (a folder no file
  // can be made in); absolute paths are taken as they are.
  std::string chosen;
  // An errno, or 0 for a folder that can be used.
  int expectedError;
};

class UsableFolder : public ::testing::TestWithParam<UsableFolderCase> {};

TEST_P(UsableFolder, IsAFolderOrCanBeMadeAndCanBeWritten) {
  TemporaryFolder folder;
  writeFile(folder / "file", "x");
  std::filesystem::create_directory(folder / "locked");
  const RefusingCalls calls("/locked/", EACCES);
  // An empty name stands for the temporary folder itself.
  const std::filesystem::path chosen = folder / GetParam().chosen;

  const auto failure = CaptureStore::checkUsable(chosen, calls);

  EXPECT_EQ(failure ? failure->errorNumber : 0, GetParam().expectedError);
  if (failure) EXPECT_EQ(failure->kind, CaptureStore::Failure::Case::folderNotUsable);
  // The check must leave no trace: neither a trial file nor, for "new/deeper", the folders it was
  // asked about.
  EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"file", "locked"}));
  EXPECT_EQ(entriesOf(folder / "locked"), std::vector<std::string>{});
}

// The errno tells the user's problem apart: ENOTDIR where a regular file is in the way, at the end
// of the path or in the middle, and EACCES where files are refused. "locked/new" must report the
// refusal of its parent.
INSTANTIATE_TEST_SUITE_P(
    Folders, UsableFolder,
    ::testing::Values(UsableFolderCase{"anExistingFolder", "", 0}, UsableFolderCase{"aFolderToBeMade", "new/deeper", 0},
                      UsableFolderCase{"aFile", "file", ENOTDIR},
                      UsableFolderCase{"aFolderUnderAFile", "file/captures", ENOTDIR},
                      UsableFolderCase{"aFolderThatRefusesFiles", "locked", EACCES},
                      UsableFolderCase{"aFolderToBeMadeInOneThatRefusesFiles", "locked/new", EACCES}),
    VorellTest::CaseName());

TEST(UsableFolder, AProcessFolderOfTheKernelIsRefused) {
  // Its permission bits let root in, yet nothing can be made there.
  const auto failure = CaptureStore::checkUsable("/proc/1");

  ASSERT_TRUE(failure.has_value());
  // Only the kind is checked, not which errno the kernel gives.
  EXPECT_EQ(failure->kind, CaptureStore::Failure::Case::folderNotUsable);
}

TEST(CaptureFailureWords, TellTheSystemsReasonInTheInterfaceLanguage) {
  // Carries the C library's text as well, yet the Japanese words are expected, so the errno picks
  // the wording where a translation exists. The second failure has no text at all and still gets a
  // full sentence.
  const CaptureStore::Failure missing{CaptureStore::Failure::Case::write, ENOENT, {}, std::strerror(ENOENT)};
  const CaptureStore::Failure unusable{CaptureStore::Failure::Case::folderNotUsable, ENOTDIR, {}, {}};
  // EMFILE has no translation of its own, so the text stored here has to appear at the end of the
  // message.
  const CaptureStore::Failure other{CaptureStore::Failure::Case::write, EMFILE, {}, std::strerror(EMFILE)};

  const std::string japanese = missing.description(InterfaceLanguage::japanese, "/proc/1");
  const std::string refused = unusable.description(InterfaceLanguage::german, "/tmp/file");
  const std::string setApart = other.description(InterfaceLanguage::french, "/tmp");

  EXPECT_EQ(japanese, "キャプチャを /proc/1 に書き込めませんでした: そのようなファイルやフォルダはありません");
  EXPECT_EQ(refused, "In /tmp/file können keine Aufnahmen aufbewahrt werden: Das ist kein Ordner");
  // Words of its own for every errno would be a second system's messages: the rare ones stay
  // the system's, after the language's words for saying so.
  EXPECT_EQ(setApart,
            "La capture n'a pas pu être écrite dans /tmp : Le système signale : " + std::string(std::strerror(EMFILE)));
}
