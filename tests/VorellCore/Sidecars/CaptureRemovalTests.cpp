/*
 * Checks which files leave a folder when a capture is removed, and in what order they go. Three
 * depths are covered: removableFiles names the files, filesToTrash hands them one at a time to a
 * mover supplied by the test, and trashCapture moves real files into a Trash kept inside a
 * temporary folder. Results are a variant of a path list or a failure, so the tests assert which
 * alternative they hold before calling std::get. The media file stands first in each list, because
 * its sidecars may follow only once it has moved.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Sidecars/CaptureRemoval.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "tests/VorellCore/Sidecars/SmallPicture.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// Drops the folder part, which differs from run to run, and keeps the order, so the comparisons
// below also check the sequence of removal.
std::vector<std::string> namesOf(const std::vector<std::filesystem::path>& urls) {
  std::vector<std::string> names;
  for (const auto& url : urls) names.push_back(url.filename().string());
  return names;
}

bool mayExist(const std::filesystem::path& url) {
  return SidecarFile::pathMayExist(url);
}

// `present` names what is made first, a trailing slash meaning a folder; `expected` is compared in
// order.
struct RemovalCase {
  const char* name;
  std::vector<std::string> present;
  std::string media;
  std::vector<std::string> expected;
};

class FilesThatGo : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(FilesThatGo, TheMediaFirstThenOnlyItsOwnSidecars) {
  TemporaryFolder folder;
  for (const auto& name : GetParam().present) {
    if (name.back() == '/') {
      std::filesystem::create_directory(folder / name.substr(0, name.size() - 1));
    } else {
      // Files named .png get real PNG bytes. X.jpg holds just "x" and must count as a picture by
      // its name alone.
      writeFile(folder / name, name.ends_with(".png") ? VorellTest::pngBytes() : "x");
    }
  }

  auto files = CaptureRemoval::removableFiles(folder / GetParam().media, std::nullopt, mayExist);

  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(files));
  EXPECT_EQ(namesOf(std::get<std::vector<std::filesystem::path>>(files)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FilesThatGo,
    ::testing::Values(RemovalCase{"currentAndEarlierSidecars",
                                  {"X.png", "X.orbek.json", "X.vorell.json"},
                                  "X.png",
                                  {"X.png", "X.vorell.json", "X.orbek.json"}},
                      RemovalCase{"sharedWithAnotherPicture", {"X.png", "X.jpg", "X.vorell.json"}, "X.png", {"X.png"}},
                      RemovalCase{"videoTakesOnlyCuts",
                                  {"X.mp4", "X.vorell.json", "X.vorell-video.json"},
                                  "X.mp4",
                                  {"X.mp4", "X.vorell-video.json"}},
                      RemovalCase{"aFolder", {"X.png/", "X.vorell.json"}, "X.png", {"X.png"}},
                      RemovalCase{"neitherKind", {"X.txt", "X.vorell.json"}, "X.txt", {"X.txt"}},
                      RemovalCase{"noSidecars", {"X.png"}, "X.png", {"X.png"}},
                      // A name that is not text goes with the sidecars named by its own bytes.
                      RemovalCase{"nameNotText",
                                  {"X\xff.png", "X\xff.vorell.json", "X\xff.orbek.json", "X\xef\xbf\xbd.vorell.json"},
                                  "X\xff.png",
                                  {"X\xff.png", "X\xff.vorell.json", "X\xff.orbek.json"}},
                      RemovalCase{"nameNotTextSharedWithAnotherPicture",
                                  {"X\xff.png", "X\xff.jpg", "X\xff.vorell.json"},
                                  "X\xff.png",
                                  {"X\xff.png"}},
                      RemovalCase{"nameNotTextVideo",
                                  {"X\xff.mp4", "X\xff.vorell.json", "X\xff.vorell-video.json"},
                                  "X\xff.mp4",
                                  {"X\xff.mp4", "X\xff.vorell-video.json"}}),
    VorellTest::CaseName());

// The folder `gone` is never made, so it cannot be scanned for captures sharing the stem; the
// answer must still be a list and not a failure.
TEST(FilesThatGo, AFolderRemovedMeanwhileDropsTheScanError) {
  TemporaryFolder folder;
  std::filesystem::path media = folder / "gone" / "X.png";
  std::vector<std::filesystem::path> asked;

  auto files = CaptureRemoval::removableFiles(media, std::nullopt, [&](const std::filesystem::path& url) {
    asked.push_back(url);
    // Says yes to one name alone. X.png is listed although this probe would deny it, while
    // X.vorell.json drops out, so the probe decides about sidecars but not about the media.
    return url.filename() == "X.orbek.json";
  });

  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(files));
  EXPECT_EQ(namesOf(std::get<std::vector<std::filesystem::path>>(files)),
            (std::vector<std::string>{"X.png", "X.orbek.json"}));
  EXPECT_FALSE(asked.empty());
}

// A refusal of the media file ends the attempt: `tried` holds X.png alone, so the edits stay
// beside the picture they belong to.
TEST(FilesToTrash, AMediaFileThatCannotMoveKeepsItsSidecars) {
  TemporaryFolder folder;
  writeFile(folder / "X.png", VorellTest::pngBytes());
  writeFile(folder / "X.vorell.json", "{}");
  std::vector<std::string> tried;

  auto result = CaptureRemoval::filesToTrash(folder / "X.png", mayExist, [&](const std::filesystem::path& url) {
    tried.push_back(url.filename().string());
    // A returned string is the reason for a refusal; std::nullopt reports a finished move.
    return std::optional<std::string>("locked");
  });

  ASSERT_TRUE(std::holds_alternative<CaptureRemoval::Failure>(result));
  EXPECT_EQ(std::get<CaptureRemoval::Failure>(result).reason, "locked");
  EXPECT_EQ(tried, (std::vector<std::string>{"X.png"}));
}

// Once the media has moved, a stuck sidecar no longer fails the whole removal: the next sidecar is
// still tried, and the result lists just what moved.
TEST(FilesToTrash, ASidecarThatCannotMoveIsLoggedAndLeftOut) {
  TemporaryFolder folder;
  writeFile(folder / "X.png", VorellTest::pngBytes());
  writeFile(folder / "X.vorell.json", "{}");
  writeFile(folder / "X.orbek.json", "{}");
  std::vector<std::string> tried;

  auto result = CaptureRemoval::filesToTrash(folder / "X.png", mayExist, [&](const std::filesystem::path& url) {
    tried.push_back(url.filename().string());
    return url.filename() == "X.vorell.json" ? std::optional<std::string>("locked") : std::nullopt;
  });

  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(result));
  EXPECT_EQ(namesOf(std::get<std::vector<std::filesystem::path>>(result)),
            (std::vector<std::string>{"X.png", "X.orbek.json"}));
  EXPECT_EQ(tried, (std::vector<std::string>{"X.png", "X.vorell.json", "X.orbek.json"}));
  // Searching all recent lines and comparing only their ends makes other messages, and whatever
  // precedes this one, irrelevant.
  auto lines = recentLogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.ends_with("removal: cannot move X.vorell.json to the Trash: locked");
  }));
}

// The user's Trash is replaced by one inside the test's folder; the data folder that holds
// it is missing at first, which once sent trashed files to the working folder.
class PrivateTrash : public ::testing::Test {
protected:
  void SetUp() override {
    // Copied into a string, because the setenv call below may invalidate the pointer that getenv
    // returned.
    if (const char* data = std::getenv("XDG_DATA_HOME")) saved_ = data;
    // The data folder does not exist yet, as on a fresh account.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  TemporaryFolder folder_;
  // Empty when the variable was unset, which TearDown must tell apart from a variable set to an
  // empty string.
  std::optional<std::string> saved_;
};

TEST_F(PrivateTrash, ACaptureGoesToTheTrashWithItsEdits) {
  std::filesystem::create_directory(folder_ / "Captures");
  writeFile(folder_ / "Captures" / "X.png", VorellTest::pngBytes());
  writeFile(folder_ / "Captures" / "X.vorell.json", "{}");
  writeFile(folder_ / "Captures" / "Y.png", VorellTest::pngBytes());

  auto result = CaptureRemoval::trashCapture(folder_ / "Captures" / "X.png");

  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(result));
  EXPECT_EQ(namesOf(std::get<std::vector<std::filesystem::path>>(result)),
            (std::vector<std::string>{"X.png", "X.vorell.json"}));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Captures" / "X.png"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Captures" / "X.vorell.json"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Captures" / "Y.png"));
  // The freedesktop.org Trash layout: the file itself under files/, and a record with the same
  // name plus .trashinfo under info/.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Trash" / "files" / "X.png"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Trash" / "files" / "X.vorell.json"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Trash" / "info" / "X.png.trashinfo"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Trash" / "info" / "X.vorell.json.trashinfo"));
  const auto lines = recentLogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.ends_with("moved to the Trash: 2 file(s)"); }));
}

// The folder can be read and only the capture is absent, so the failure is mediaNotMoved and not a
// failure of the scan.
TEST_F(PrivateTrash, AMissingCaptureIsNotMoved) {
  auto result = CaptureRemoval::trashCapture(folder_ / "X.png");

  ASSERT_TRUE(std::holds_alternative<CaptureRemoval::Failure>(result));
  EXPECT_EQ(std::get<CaptureRemoval::Failure>(result).kind, CaptureRemoval::Failure::Case::mediaNotMoved);
}

}  // namespace

namespace {

// A folder scan that cannot decide stops the removal before anything moves: here the name's
// folder is a file, so whether it ignores the two leading marks cannot be told.
TEST(FilesToTrash, AScanThatCannotDecideMovesNothing) {
  TemporaryFolder folder;
  writeFile(folder / "notAFolder", "x");
  std::vector<std::string> tried;

  auto result = CaptureRemoval::filesToTrash(folder / "notAFolder" / "\xEF\xBB\xBF\xEF\xBB\xBFX.png", mayExist,
                                             [&](const std::filesystem::path& url) {
                                               tried.push_back(url.filename().string());
                                               // This mover would accept whatever it is given, so
                                               // an empty `tried` proves that it was not called.
                                               return std::optional<std::string>();
                                             });

  ASSERT_TRUE(std::holds_alternative<CaptureRemoval::Failure>(result));
  EXPECT_EQ(std::get<CaptureRemoval::Failure>(result).kind, CaptureRemoval::Failure::Case::scan);
  EXPECT_EQ(std::get<CaptureRemoval::Failure>(result).scan, CaptureSidecars::ScanFailure::temporarilyUnavailable());
  EXPECT_TRUE(tried.empty());
}

}  // namespace
