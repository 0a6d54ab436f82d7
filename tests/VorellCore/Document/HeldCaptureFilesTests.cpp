/*
 * Checks how held capture files keep track of a capture and its sidecar while either is renamed,
 * moved, replaced or deleted. Files are opened on a path and from then on follow the file itself,
 * while a resolution names the place its edits belong to and the places where they might be.
 * Resolving is not a pure query: it can add a place to the locations, which copies of the same
 * files share. That is why some tests resolve in the middle of their steps. Where two places could
 * hold different edits, the answer must be a refusal.
 */
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/RefusingCalls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace Vorell;
using VorellTest::RefusingCalls;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string marks = R"({"annotations":[],"crop":[[1,1],[20,20]],"version":1})";

// Resolves links in the temporary folder's path so that it compares equal to the resolved paths
// the files report. fs::canonical throws for a missing path, so a folder must exist before it is
// passed here.
fs::path real(const fs::path& path) {
  return fs::canonical(path);
}

// Records a failure and returns an empty resolution on an error, so the test goes on and its later
// expectations are still checked. Calling it only for its effect on the locations is fine.
HeldCaptureFiles::Resolution resolved(const HeldCaptureFiles& files) {
  auto answer = files.resolution();
  if (auto* error = std::get_if<EditorError>(&answer)) {
    ADD_FAILURE() << error->errorDescription(InterfaceLanguage::english);
    return {};
  }
  return std::get<HeldCaptureFiles::Resolution>(answer);
}

// The counterpart for tests that expect an error: success gives an empty optional and records no
// failure.
std::optional<EditorError> refusal(const HeldCaptureFiles& files) {
  auto answer = files.resolution();
  if (auto* error = std::get_if<EditorError>(&answer)) return *error;
  return std::nullopt;
}

// The picture lies in a folder of its own inside the temporary one, so a test can move or delete
// that whole folder and still have somewhere to work.
class HeldCaptureFilesTest : public ::testing::Test {
protected:
  HeldCaptureFilesTest() {
    fs::create_directory(folder / "Captures");
    captures = real(folder / "Captures");
    writeFile(captures / "a.png", "picture");
  }

  TemporaryFolder folder;
  fs::path captures;
};

// The sidecar stays behind under the old name, so the edits still belong to a.png although the
// picture is now b.png. Both names are candidates, but the new one is not yet remembered as a
// location.
TEST_F(HeldCaptureFilesTest, FollowsTheFileAfterARenameWhileItsSidecarKeepsTheOldName) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(captures / "a.png");

  fs::rename(captures / "a.png", captures / "b.png");
  const auto now = resolved(files);

  EXPECT_EQ(files.currentURL(), captures / "b.png");
  EXPECT_EQ(now.edits, captures / "a.png");
  EXPECT_EQ(now.current, captures / "b.png");
  EXPECT_EQ(now.candidates, (std::vector<fs::path>{captures / "a.png", captures / "b.png"}));
  EXPECT_EQ(files.locations().size(), 1u);
}

TEST_F(HeldCaptureFilesTest, RemembersTheNewNameOnceTheEditsFollowIt) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(captures / "a.png");
  fs::rename(captures / "a.png", captures / "b.png");
  // Resolved once while the old sidecar exists, which must not remember b.png yet.
  resolved(files);

  // With the old sidecar gone nothing ties the edits to a.png, so the next resolution moves them
  // to b.png and adds that place after the first.
  fs::remove(captures / "a.vorell.json");
  const auto now = resolved(files);

  EXPECT_EQ(now.edits, captures / "b.png");
  EXPECT_EQ(now.current, captures / "b.png");
  ASSERT_EQ(files.locations().size(), 2u);
  EXPECT_EQ(files.locations()[1].capture, captures / "b.png");
  EXPECT_EQ(now.candidates, (std::vector<fs::path>{captures / "a.png", captures / "b.png"}));
}

// No sidecar was left behind, so the edits move with the picture straight away.
TEST_F(HeldCaptureFilesTest, FollowsTheFileMovedToAnotherFolder) {
  fs::create_directory(folder / "Elsewhere");
  HeldCaptureFiles files(captures / "a.png");

  fs::rename(captures / "a.png", real(folder / "Elsewhere") / "c.png");

  EXPECT_EQ(files.currentURL(), real(folder / "Elsewhere") / "c.png");
  EXPECT_EQ(resolved(files).edits, real(folder / "Elsewhere") / "c.png");
}

// The first place is followed along with its folder. The old and the new place are therefore one,
// and there is a single candidate rather than two.
TEST_F(HeldCaptureFilesTest, FindsTheWholeFolderMovedWithItsSidecar) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(captures / "a.png");

  fs::rename(captures, folder / "Moved");
  const auto now = resolved(files);

  const auto moved = real(folder / "Moved");
  EXPECT_EQ(files.currentURL(), moved / "a.png");
  EXPECT_EQ(now.edits, moved / "a.png");
  EXPECT_EQ(now.candidates, std::vector<fs::path>{moved / "a.png"});
  EXPECT_EQ(files.sidecarBytes(now.edits), SidecarFile::Reading::contents(marks));
}

// A new file at the opened path counts as a replacement only once the held file is gone. As long
// as that file lives on as kept.png, it is still the capture.
TEST_F(HeldCaptureFilesTest, AnotherFileAtTheOpenedPathIsNotTheCapture) {
  HeldCaptureFiles files(captures / "a.png");

  fs::rename(captures / "a.png", captures / "kept.png");
  writeFile(captures / "a.png", "another picture");
  // Asked before kept.png is removed, because the answer changes with that step.
  const bool replacedWhileFollowed = files.isReplacedAtFirstPlace();
  fs::remove(captures / "kept.png");

  EXPECT_FALSE(replacedWhileFollowed);
  EXPECT_EQ(files.currentURL(), std::nullopt);
  EXPECT_TRUE(files.isReplacedAtFirstPlace());
  EXPECT_EQ(files.firstPlaceNow(), captures / "a.png");
}

// Nothing has taken the path, so the capture is missing rather than replaced.
TEST_F(HeldCaptureFilesTest, ADeletedCaptureIsUnavailable) {
  HeldCaptureFiles files(captures / "a.png");

  fs::remove(captures / "a.png");

  EXPECT_EQ(files.currentURL(), std::nullopt);
  EXPECT_EQ(refusal(files), EditorError::sourceUnavailable());
  EXPECT_FALSE(files.isReplacedAtFirstPlace());
}

// The picture itself still exists in the other folder. The folder it was opened in is gone,
// though, and with it the means to tell whether edits were left there, so the refusal concerns the
// edits and not the source.
TEST_F(HeldCaptureFilesTest, ALostFolderLeavesTheEditsUnaccountedFor) {
  fs::create_directory(folder / "Elsewhere");
  HeldCaptureFiles files(captures / "a.png");
  fs::rename(captures / "a.png", real(folder / "Elsewhere") / "a.png");

  fs::remove_all(captures);

  EXPECT_EQ(files.locate(), std::nullopt);
  EXPECT_EQ(refusal(files), EditorError::uncertainEdits());
}

struct CopiesCase {
  const char* name;
  // The bytes written beside the renamed picture; the sidecar under the first name always holds
  // marks.
  std::string second;
  bool accepted;
};

class HeldCaptureFilesCopies : public HeldCaptureFilesTest, public ::testing::WithParamInterface<CopiesCase> {};

// Two sidecars with equal bytes are accepted, and the edits then stay with the first name.
TEST_P(HeldCaptureFilesCopies, AcceptsOnlyIdenticalSidecarsUnderTwoNames) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(captures / "a.png");
  fs::rename(captures / "a.png", captures / "b.png");

  writeFile(captures / "b.vorell.json", GetParam().second);

  const auto error = refusal(files);
  if (GetParam().accepted) {
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(resolved(files).edits, captures / "a.png");
  } else {
    EXPECT_EQ(error, EditorError::uncertainEdits());
  }
}

// The second row changes 20 to 21 and keeps the length; the third keeps all of marks and adds a
// space. Neither an equal length nor an equal beginning is enough.
INSTANTIATE_TEST_SUITE_P(
    Copies, HeldCaptureFilesCopies,
    ::testing::Values(CopiesCase{"identical", marks, true},
                      CopiesCase{"oneByteDifferent", R"({"annotations":[],"crop":[[1,1],[20,21]],"version":1})", false},
                      CopiesCase{"longer", marks + " ", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Both sidecars hold the same bytes, so only the refused read makes the difference. A sidecar that
// exists but cannot be read must not pass for an absent or an identical one.
TEST_F(HeldCaptureFilesTest, AnUnreadableSecondSidecarLeavesTheEditsUncertain) {
  writeFile(captures / "a.vorell.json", marks);
  writeFile(captures / "b.vorell.json", marks);
  const RefusingCalls refusing(captures / "b.vorell.json");
  HeldCaptureFiles files(captures / "a.png", {&refusing, &FolderAccess::system()});
  fs::rename(captures / "a.png", captures / "b.png");

  EXPECT_TRUE(files.hasSidecarAt(captures / "b.png"));
  EXPECT_EQ(files.sidecarBytes(captures / "b.png"), SidecarFile::Reading::unreadable());
  EXPECT_EQ(refusal(files), EditorError::uncertainEdits());
}

// The calls refuse the opened path itself, and the files must still resolve instead of reporting
// the capture as missing.
TEST_F(HeldCaptureFilesTest, APermissionRefusalOnTheOpenedPathIsNotAMissingCapture) {
  const RefusingCalls refusing(captures / "a.png");
  HeldCaptureFiles files(captures / "a.png", {&refusing, &FolderAccess::system()});

  EXPECT_EQ(refusal(files), std::nullopt);
}

// Resolving the copy after the rename adds b.png to the places, and the original sees it. A later
// note on sharing reaches the original too, but leaves the state recorded at open as it was.
TEST_F(HeldCaptureFilesTest, CopiesShareTheirPlacesAndSharingRecord) {
  HeldCaptureFiles files(captures / "a.png");
  const HeldCaptureFiles copy = files;
  fs::rename(captures / "a.png", captures / "b.png");

  resolved(copy);
  copy.noteShared(true);

  EXPECT_EQ(files.owner(), copy.owner());
  EXPECT_EQ(files.locations().size(), 2u);
  EXPECT_EQ(files.lastKnownShared(), true);
  EXPECT_EQ(files.sharedAtOpen(), false);
  // The owner belongs to one opening, not to the file: opening the same picture again gives a
  // different one.
  EXPECT_NE(HeldCaptureFiles(captures / "b.png").owner(), files.owner());
}

// a.jpg and a.png differ only in their extension and so share one sidecar name, while z.png has
// its name to itself. The neighbour is written first because sharing is recorded at open.
TEST_F(HeldCaptureFilesTest, KnowsWhenItsSidecarNamesAreSharedWithAnotherCapture) {
  writeFile(captures / "a.jpg", "other picture");
  HeldCaptureFiles shared(captures / "a.png");
  writeFile(captures / "z.png", "picture");
  HeldCaptureFiles alone(captures / "z.png");

  EXPECT_EQ(shared.sharedAtOpen(), true);
  EXPECT_EQ(alone.sharedAtOpen(), false);
  EXPECT_FALSE(alone.sharingUncertain());
  EXPECT_EQ(resolved(shared).sharesSidecar(shared), CaptureSidecars::Answer<bool>(true));
  EXPECT_EQ(resolved(alone).sharesSidecar(alone), CaptureSidecars::Answer<bool>(false));
}

// The cap depends on the kind: 1,048,576 bytes is 1024 × 1024 for a video, and a picture may have
// sixteen times as much.
TEST_F(HeldCaptureFilesTest, NamesTheKindAndItsSidecarCap) {
  writeFile(captures / "v.mp4", "video");

  EXPECT_EQ(HeldCaptureFiles(captures / "v.mp4").kind(), CaptureItem::Kind::video);
  EXPECT_EQ(HeldCaptureFiles(captures / "v.mp4").sidecarCap(), 1'048'576);
  EXPECT_EQ(HeldCaptureFiles(captures / "a.png").kind(), CaptureItem::Kind::image);
  EXPECT_EQ(HeldCaptureFiles(captures / "a.png").sidecarCap(), 16'777'216);
}

}  // namespace
