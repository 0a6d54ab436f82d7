/*
 * Checks when a capture may be saved under a new name without mixing up its edits with those of
 * another capture. Edits lie in sidecars named after the stem, so a destination is judged by what
 * else in its folder has that stem. The table lays out real files and asks
 * CaptureDestination::refusal for the reason, if there is one. A separate test replaces the file
 * calls to make looking into the folder fail.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sidecars/CaptureDestination.h"
#include "tests/VorellCore/Sidecars/SimulatedFolder.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Vorell;
using Refusal = CaptureDestination::Refusal;
using Kind = CaptureItem::Kind;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

struct DestinationCase {
  const char* name;
  std::vector<std::string> present;  // relative to the test folder; "Other/..." is another folder
  std::string destination;
  std::string original;
  Kind kind;
  // The reason for refusing, or nullopt when the destination may be used.
  std::optional<Refusal> expected;
};

class SaveDestination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(SaveDestination, RefusesNamesThatWouldShareOrInheritEdits) {
  TemporaryFolder folder;
  // Made for every row, so that a destination in Other has an existing folder even when the row
  // puts no file there.
  std::filesystem::create_directory(folder / "Other");
  for (const auto& name : GetParam().present) writeFile(folder / name, "x");

  auto refusal =
      CaptureDestination::refusal(folder / GetParam().destination, folder / GetParam().original, GetParam().kind);

  EXPECT_EQ(refusal, GetParam().expected);
}

// X.jpg is refused beside X.png because both would use the sidecar of the stem X. Pictures and
// videos have separate sidecars, so Y.mp4 may lie beside Y.png or Y.vorell.json but not beside
// Y.mov or Y.vorell-video.json. Y.orbek.json counts as marks just like Y.vorell.json. In
// nameNotText the byte FF is not valid UTF-8, so the name cannot be compared as text, and the
// refusal carries it with the replacement character instead.
INSTANTIATE_TEST_SUITE_P(
    Destinations, SaveDestination,
    ::testing::Values(
        DestinationCase{"theCaptureItself", {"X.png"}, "X.png", "X.png", Kind::image, Refusal::sharesOriginalEdits()},
        DestinationCase{
            "sameStemOtherExtension", {"X.png"}, "X.jpg", "X.png", Kind::image, Refusal::sharesOriginalEdits()},
        DestinationCase{"marksSidecarThere",
                        {"X.png", "Other/Y.vorell.json"},
                        "Other/Y.png",
                        "X.png",
                        Kind::image,
                        Refusal::keepsOtherEdits()},
        DestinationCase{"earlierSidecarThere",
                        {"X.png", "Other/Y.orbek.json"},
                        "Other/Y.png",
                        "X.png",
                        Kind::image,
                        Refusal::keepsOtherEdits()},
        DestinationCase{
            "unrelatedFileThere", {"X.png", "Other/notes.txt"}, "Other/Y.png", "X.png", Kind::image, std::nullopt},
        DestinationCase{"besideAnotherPictureOfTheStem",
                        {"X.png", "Other/Y.jpg"},
                        "Other/Y.png",
                        "X.png",
                        Kind::image,
                        Refusal::keepsOtherEdits()},
        DestinationCase{"videoIgnoresPictureSidecar",
                        {"X.mp4", "Other/Y.vorell.json"},
                        "Other/Y.mp4",
                        "X.mp4",
                        Kind::video,
                        std::nullopt},
        DestinationCase{"videoSidecarThere",
                        {"X.mp4", "Other/Y.vorell-video.json"},
                        "Other/Y.mp4",
                        "X.mp4",
                        Kind::video,
                        Refusal::keepsOtherEdits()},
        DestinationCase{
            "videoBesidePicture", {"X.mp4", "Other/Y.png"}, "Other/Y.mp4", "X.mp4", Kind::video, std::nullopt},
        DestinationCase{"videoBesideVideo",
                        {"X.mp4", "Other/Y.mov"},
                        "Other/Y.mp4",
                        "X.mp4",
                        Kind::video,
                        Refusal::keepsOtherEdits()},
        DestinationCase{"nameNotText",
                        {"X.png"},
                        "Other/Y\xFF.png",
                        "X.png",
                        Kind::image,
                        Refusal::nameCannotBeCompared("Y\xEF\xBF\xBD.png")}),
    VorellTest::CaseName());

// A plain TEST may share the name of the fixture class above: the table's tests are registered as
// Destinations/SaveDestination, so the two suites stay apart.
TEST(SaveDestination, AFolderThatCannotBeExaminedIsForLater) {
  TemporaryFolder folder;
  writeFile(folder / "X.png", "x");
  std::filesystem::create_directory(folder / "Other");
  VorellTest::SimulatedFolder failing;
  // Other is really there and empty, so with the real file calls nothing would stand against
  // Y.png. The refusal can come only from the simulated error.
  failing.statAtFailure = EIO;

  auto refusal = CaptureDestination::refusal(folder / "Other" / "Y.png", folder / "X.png", Kind::image, failing);

  // An error while looking must not pass for an empty folder. The answer is a refusal of its own,
  // different from the one for edits that were found.
  EXPECT_EQ(refusal, Refusal::temporarilyUnavailable());
}

}  // namespace
