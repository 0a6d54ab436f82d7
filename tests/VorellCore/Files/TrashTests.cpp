/*
 * Checks that files sent to the Trash can be found and put back by a reader that knows only the
 * layout on disk, a files folder beside an info folder. The moving tests point XDG_DATA_HOME at a
 * temporary folder through DataFolder, write small files and call Trash::moveToTrash, which
 * answers with an empty optional on success. originalPaths then decodes the info files
 * independently, and restoreAll uses that map to undo the moves. One test works in /dev/shm,
 * outside the temporary folder, and has to clean up after itself.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Files/Trash.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// The user's Trash lies in a test folder while a test runs.
class DataFolder {
public:
  // The environment belongs to the whole process, so child processes such as gio see the new value
  // too. Construct this after the TemporaryFolder: locals are destroyed in reverse, so the
  // variable is put back before the folder's destructor runs.
  explicit DataFolder(const std::filesystem::path& data) {
    // A null result means the variable was unset, which saved_ keeps apart from an empty value.
    // The text is copied because setenv may invalidate the pointer.
    if (const char* before = std::getenv("XDG_DATA_HOME")) saved_ = before;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~DataFolder() {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

private:
  std::optional<std::string> saved_;
};

// Reads a Trash the way a file manager does, without the program's own code: every
// information file's Path, percent-decoded, made absolute against the Trash's disk top.
std::map<std::string, std::filesystem::path> originalPaths(const std::filesystem::path& trash,
                                                           const std::filesystem::path& top) {
  std::map<std::string, std::filesystem::path> originals;
  for (const auto& entry : std::filesystem::directory_iterator(trash / "info")) {
    const std::string name = entry.path().filename().string();
    std::istringstream lines(readFile(entry.path()));
    std::string line;
    std::getline(lines, line);
    if (line != "[Trash Info]") continue;
    while (std::getline(lines, line)) {
      if (!line.starts_with("Path=")) continue;
      // Written as a URL path: only unreserved bytes, "/" and well-formed escapes.
      static const std::regex encoded("([-A-Za-z0-9._~/!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})*");
      // A raw space or non-ASCII byte fails here. The line is then skipped, so the map lacks that
      // entry while the test goes on.
      if (!std::regex_match(line.substr(5), encoded)) {
        ADD_FAILURE() << "not percent-encoded: " << line;
        continue;
      }
      const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(5)));
      const std::filesystem::path path = decoded.toStdString();
      // The key is the name under the files folder: shot.png.trashinfo gives shot.png. A relative
      // Path=a/b.png with top /dev/shm gives /dev/shm/a/b.png; an absolute one ignores top, so the
      // data folder's Trash can be read with an empty top.
      originals[name.substr(0, name.size() - std::string(".trashinfo").size())] =
          path.is_absolute() ? path : top / path;
    }
  }
  return originals;
}

// Puts every file of the Trash back where its information file says it came from.
void restoreAll(const std::filesystem::path& trash, const std::filesystem::path& top) {
  // The map is complete before the loop starts, so removing info files does not disturb a running
  // directory iteration. rename throws if the original's parent folder is gone.
  for (const auto& [name, original] : originalPaths(trash, top)) {
    std::filesystem::rename(trash / "files" / name, original);
    std::filesystem::remove(trash / "info" / (name + ".trashinfo"));
  }
}

struct NameCase {
  const char* name;
  std::string stem;
  friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }
};

class TrashedNames : public ::testing::TestWithParam<NameCase> {};

// A picture and its sidecar come back together under their own names; GLib's own Trash
// writes the same original path for a twin of the picture.
TEST_P(TrashedNames, ComeBackUnderTheirOwnNames) {
  TemporaryFolder folder;
  DataFolder data(folder / "data");
  std::filesystem::create_directories(folder / "Captures");
  std::filesystem::create_directories(folder / "Twins");
  const std::string stem = GetParam().stem;
  const auto picture = folder / "Captures" / (stem + ".png");
  const auto sidecar = folder / "Captures" / (stem + ".vorell.json");
  const auto twin = folder / "Twins" / (stem + ".png");
  writeFile(picture, "picture");
  writeFile(sidecar, "{}");
  writeFile(twin, "twin");

  const auto pictureMoved = Trash::moveToTrash(picture);
  const auto sidecarMoved = Trash::moveToTrash(sidecar);
  // gio inherits XDG_DATA_HOME and so fills the same Trash. execute gives a negative number when
  // the program cannot start, which counts as not moved.
  const bool glibMoved =
      QProcess::execute(QStringLiteral("gio"), {QStringLiteral("trash"), QString::fromStdString(twin.string())}) == 0;
  const auto originals = originalPaths(folder / "data" / "Trash", {});
  std::vector<std::filesystem::path> listed;
  for (const auto& [name, original] : originals) listed.push_back(original);
  restoreAll(folder / "data" / "Trash", {});

  EXPECT_EQ(pictureMoved, std::nullopt);
  EXPECT_EQ(sidecarMoved, std::nullopt);
  EXPECT_TRUE(glibMoved);
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_NE(std::find(listed.begin(), listed.end(), picture), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), twin), listed.end());
  EXPECT_EQ(readFile(picture), "picture");
  EXPECT_EQ(readFile(sidecar), "{}");
  EXPECT_EQ(readFile(twin), "twin");
}

// The stems break different shortcuts in the encoding: a %41 b would decode to a A b if its
// percent sign were not written as %25, # and ? end the path part of a URL, and the last stem
// needs its UTF-8 bytes escaped.
INSTANTIATE_TEST_SUITE_P(Names, TrashedNames,
                         ::testing::Values(NameCase{"space", "2025-03-07 09.05.02"},
                                           NameCase{"percentEscapeLookAlike", "a %41 b"},
                                           NameCase{"percentAlone", "100%"}, NameCase{"hash", "shot #2?x"},
                                           NameCase{"nonAscii", "Bildschirmfoto Ä 画面"}),
                         VorellTest::CaseName());

TEST(Trash, ASecondFileOfTheSameNameTakesAFreeNameAndKeepsItsOrigin) {
  TemporaryFolder folder;
  DataFolder data(folder / "data");
  std::filesystem::create_directories(folder / "One");
  std::filesystem::create_directories(folder / "Two");
  writeFile(folder / "One" / "shot.png", "one");
  writeFile(folder / "Two" / "shot.png", "two");

  const auto first = Trash::moveToTrash(folder / "One" / "shot.png");
  const auto second = Trash::moveToTrash(folder / "Two" / "shot.png");
  const auto originals = originalPaths(folder / "data" / "Trash", {});

  EXPECT_EQ(first, std::nullopt);
  EXPECT_EQ(second, std::nullopt);
  ASSERT_EQ(originals.size(), 2u);
  for (const auto& [name, original] : originals) {
    // Ties the content to its origin without assuming which free name the second file got.
    EXPECT_EQ(readFile(folder / "data" / "Trash" / "files" / name),
              original.parent_path().filename() == "One" ? "one" : "two")
        << name;
  }
}

// Where a file lies in a Trash, and where a folder only looks like one.
TEST(Trash, TellsAFileInATrashFromOneInAFolderOfTheSameNames) {
  TemporaryFolder folder;
  DataFolder data(folder / "data");
  const std::string user = std::to_string(::getuid());
  const std::filesystem::path top = folder / "disk";
  struct Case {
    std::filesystem::path file;
    bool inTrash;
  };
  // None of these files is created, so the true rows must hold without the file being there. The
  // info row is false because only the files folder holds trashed files. to_string writes no
  // leading zeros, so .Trash-0000 matches no user.
  const Case cases[] = {
      {folder / "data" / "Trash" / "files" / "Vorell 1.png", true},
      {top / (".Trash-" + user) / "files" / "Vorell 1.png", true},
      {top / ".Trash" / user / "files" / "Vorell 1.png", true},
      {folder / "data" / "Trash" / "info" / "Vorell 1.png.trashinfo", false},
      {folder / "Pictures" / "Trash" / "files" / "Vorell 1.png", false},
      {top / ".Trash-0000" / "files" / "Vorell 1.png", user == "0000"},
      {folder / "Pictures" / "files" / "Vorell 1.png", false},
  };
  for (const Case& row : cases) EXPECT_EQ(Trash::isInTrash(row.file), row.inTrash) << row.file;
}

TEST(Trash, AMissingFileIsRefusedAndNothingIsLeftInTheTrash) {
  TemporaryFolder folder;
  DataFolder data(folder / "data");

  const auto result = Trash::moveToTrash(folder / "gone.png");

  EXPECT_TRUE(result.has_value());
  // is_empty throws for a missing folder, so exists is asked first, in the form that does not
  // throw. A Trash that was never created passes as well as an empty one.
  std::error_code error;
  EXPECT_TRUE(!std::filesystem::exists(folder / "data" / "Trash" / "info", error) ||
              std::filesystem::is_empty(folder / "data" / "Trash" / "info"));
}

// A file on another disk than the data folder goes to that disk's own Trash, whose paths are
// relative to the disk's top.
TEST(Trash, AFileOnAnotherDiskGoesToThatDisksTrash) {
  struct ::stat shm {
  }, temporary{};
  // The device numbers are compared only once both stat calls have succeeded. Equal numbers mean a
  // single file system.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(std::filesystem::temp_directory_path().c_str(), &temporary) != 0 ||
      shm.st_dev == temporary.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable disk";
  }
  TemporaryFolder folder;
  DataFolder data(folder / "data");
  const std::filesystem::path diskTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
  // Has to be asked before the move, which may create the folder; the cleanup deletes the whole
  // Trash only if it was not there.
  const bool trashWasThere = std::filesystem::exists(diskTrash);
  // mkdtemp overwrites the X characters in place, so this must be a writable array and is read
  // only after the call.
  char pattern[] = "/dev/shm/vorell-trash-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path captures = pattern;
  writeFile(captures / "2025-03-07 09.05.02.png", "picture");

  const auto result = Trash::moveToTrash(captures / "2025-03-07 09.05.02.png");
  const auto originals = originalPaths(diskTrash, "/dev/shm");
  std::optional<std::string> name;
  // Searches by origin, since a Trash that was already there may hold other entries and the
  // trashed name may differ from the file's.
  for (const auto& [trashed, original] : originals) {
    if (original == captures / "2025-03-07 09.05.02.png") name = trashed;
  }
  std::string contents = name ? readFile(diskTrash / "files" / *name) : std::string();
  if (name) {
    std::filesystem::remove(diskTrash / "files" / *name);
    std::filesystem::remove(diskTrash / "info" / (*name + ".trashinfo"));
  }
  std::filesystem::remove_all(captures);
  if (!trashWasThere) std::filesystem::remove_all(diskTrash);

  EXPECT_EQ(result, std::nullopt);
  EXPECT_TRUE(name.has_value());
  EXPECT_EQ(contents, "picture");
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "Trash" / "files" / "2025-03-07 09.05.02.png"));
}

}  // namespace
