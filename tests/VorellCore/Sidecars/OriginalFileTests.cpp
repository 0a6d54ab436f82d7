/*
 * Checks how a media file's edits are recognised from the sidecar files beside it, and how a
 * folder is searched for such sidecars. Both are table tests: a row lists files to create in a
 * temporary folder, and a shared body creates them, makes one call and compares the answer. Video
 * and picture rows run through the same body. Two plain tests at the end pin the entry limit of
 * the folder walk and the order of the sidecar endings.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Sidecars/OriginalFile.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vorell;
using Difference = OriginalFile::Difference;
using Kind = CaptureItem::Kind;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

struct DifferenceCase {
  const char* name;
  std::string media;
  // Without a kind the extension decides; a given kind overrules it, so v.png given as a video is
  // judged by its v.vorell-video.json.
  std::optional<Kind> kind;
  std::vector<std::pair<std::string, std::string>> sidecars;
  // True is enough for an edited answer when there is no sidecar, but a later version that can't
  // be read outranks it, as videoLaterVersion and laterNotShown expect.
  bool isOpenWithEdits;
  Difference expected;
};

class OriginalDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(OriginalDifference, SaysWhatTheMediaFileLeavesOut) {
  TemporaryFolder folder;
  // The contents are no real video or picture, so the expected answers have to come from names,
  // sidecars and the flag, not from decoding the media.
  writeFile(folder / GetParam().media, "media");
  for (const auto& [name, contents] : GetParam().sidecars) writeFile(folder / name, contents);

  auto difference = OriginalFile::difference(folder / GetParam().media, GetParam().kind, GetParam().isOpenWithEdits,
                                             {AnnotationStorage::holdsEdits, VideoEditStore::holdsEdits});

  EXPECT_EQ(difference, GetParam().expected);
}

// A cut or removed sound is an edit, an empty cut list is not. Version 2 alone is unknown to this
// version, while version 2 with oldestReader 1 is still read and, having no edits here, gives
// none. A broken document gives unknown rather than none, so unreadable edits are not passed over.
INSTANTIATE_TEST_SUITE_P(
    Videos, OriginalDifference,
    ::testing::Values(DifferenceCase{"videoWithoutSidecar", "v.mp4", std::nullopt, {}, false, Difference::none},
                      DifferenceCase{"videoOpenWithEdits", "v.mp4", std::nullopt, {}, true, Difference::edited},
                      DifferenceCase{"videoKeepsSoundNoCuts",
                                     "v.mp4",
                                     std::nullopt,
                                     {{"v.vorell-video.json", "{\"cuts\":[]}"}},
                                     false,
                                     Difference::none},
                      DifferenceCase{"videoOnlyRemovesSound",
                                     "v.mp4",
                                     std::nullopt,
                                     {{"v.vorell-video.json", "{\"removesSound\":true}"}},
                                     false,
                                     Difference::edited},
                      DifferenceCase{"videoCutUnderEarlierName",
                                     "v.mov",
                                     std::nullopt,
                                     {{"v.orbek-video.json", "{\"cuts\":[[1,2]]}"}},
                                     false,
                                     Difference::edited},
                      DifferenceCase{"videoLaterVersion",
                                     "v.mp4",
                                     std::nullopt,
                                     {{"v.vorell-video.json", "{\"version\":2}"}},
                                     true,
                                     Difference::unknownToThisVersion},
                      DifferenceCase{"videoLaterButReadable",
                                     "v.mp4",
                                     std::nullopt,
                                     {{"v.vorell-video.json", "{\"version\":2,\"oldestReader\":1}"}},
                                     false,
                                     Difference::none},
                      DifferenceCase{"videoUnreadable",
                                     "v.mp4",
                                     std::nullopt,
                                     {{"v.vorell-video.json", "{"}},
                                     false,
                                     Difference::unknownToThisVersion},
                      DifferenceCase{"givenKindWins",
                                     "v.png",
                                     Kind::video,
                                     {{"v.vorell-video.json", "{\"removesSound\":true}"}},
                                     false,
                                     Difference::edited}),
    VorellTest::CaseName());

// Holds one arrow and no crop, so an edited answer comes from the mark alone. The two raw strings
// join into one JSON document, split between the shape and the style of the same annotation.
const std::string arrowDocument =
    R"({"version":1,"annotations":[{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","shape":{"arrow":{"from":[1,2],"to":[3,4]}},)"
    R"("style":{"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"fontSize":20}}]})";

// An empty annotation list is no edit, but a crop beside it is. With oldestReader 1 a version 2
// document is still looked into, so its crop decides between edited and none; without it the
// answer is unknown even when the picture is open with edits.
INSTANTIATE_TEST_SUITE_P(
    Pictures, OriginalDifference,
    ::testing::Values(
        DifferenceCase{"pictureWithoutSidecar", "p.png", std::nullopt, {}, false, Difference::none},
        DifferenceCase{"pictureOpenWithEdits", "p.png", std::nullopt, {}, true, Difference::edited},
        DifferenceCase{"cropOnly",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", R"({"annotations":[],"crop":[[1,2],[3.5,4]],"version":1})"}},
                       false,
                       Difference::edited},
        DifferenceCase{"noMarksNoCrop",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", R"({"annotations":[],"version":1})"}},
                       false,
                       Difference::none},
        DifferenceCase{"marksUnderEarlierName",
                       "p.png",
                       std::nullopt,
                       {{"p.orbek.json", arrowDocument}},
                       false,
                       Difference::edited},
        DifferenceCase{"laterShownReadOnlyWithMarks",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", R"({"version":2,"oldestReader":1,"annotations":[],"crop":[[1,2],[3,4]]})"}},
                       false,
                       Difference::edited},
        DifferenceCase{"laterShownReadOnlyEmpty",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", R"({"version":2,"oldestReader":1,"annotations":[]})"}},
                       false,
                       Difference::none},
        DifferenceCase{"laterNotShown",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", R"({"version":2,"annotations":[]})"}},
                       true,
                       Difference::unknownToThisVersion},
        DifferenceCase{"pictureUnreadable",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell.json", "{"}},
                       false,
                       Difference::unknownToThisVersion},
        // An extension of neither kind is looked at as a picture.
        DifferenceCase{
            "unknownExtension", "p.xyz", std::nullopt, {{"p.vorell.json", arrowDocument}}, false, Difference::edited},
        // A cuts sidecar says nothing about a picture of that name.
        DifferenceCase{"pictureIgnoresCuts",
                       "p.png",
                       std::nullopt,
                       {{"p.vorell-video.json", "{\"removesSound\":true}"}},
                       false,
                       Difference::none}),
    VorellTest::CaseName());

struct FolderCase {
  const char* name;
  std::vector<std::string> files;  // a trailing "/" makes a folder
  std::string asked;
  bool expected;
};

class FolderWithEdits : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderWithEdits, AnswersTrueWheneverItCannotRuleEditsOut) {
  TemporaryFolder folder;
  for (const auto& name : GetParam().files) {
    if (name.back() == '/') {
      std::filesystem::create_directories(folder / name);
    } else {
      // The folders above a file come first: C/one/two/a.vorell-video.json needs C, one and two.
      // For a bare name such as f the parent is the temporary folder, which already exists, and
      // that is no error here.
      std::filesystem::create_directories((folder / name).parent_path());
      // A lone x is not JSON, so the rows expecting true need no readable document inside the
      // sidecar.
      writeFile(folder / name, "x");
    }
  }

  EXPECT_EQ(OriginalFile::folderHasEdits(folder / GetParam().asked), GetParam().expected);
}

// The whole ending has to match, so a.json and a.vorell.txt don't count, while a leading dot hides
// nothing. A path leading through a regular file gives false like a missing one, but a regular
// file asked about as a folder gives true.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderWithEdits,
    ::testing::Values(FolderCase{"onlyMedia", {"C/a.png", "C/b.mp4"}, "C", false},
                      FolderCase{"videoSidecarTwoDown", {"C/one/two/a.vorell-video.json"}, "C", true},
                      FolderCase{"earlierMarksSidecar", {"C/a.orbek.json"}, "C", true},
                      FolderCase{"hiddenSidecar", {"C/.a.vorell.json"}, "C", true},
                      FolderCase{"otherJson", {"C/a.json", "C/a.vorell.txt"}, "C", false},
                      FolderCase{"missing", {}, "C", false}, FolderCase{"throughAFile", {"f"}, "f/C", false},
                      FolderCase{"aRegularFile", {"f"}, "f", true}),
    VorellTest::CaseName());

TEST(FolderWithEdits, LooksAtNoMoreThanTwentyThousandEntries) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "C");
  // Fills the folder to exactly the limit with files named 0, 1, 2 and so on. None has a sidecar
  // ending, so only the number of entries can change the answer.
  for (long index = 0; index < OriginalFile::mostEntriesWalked; ++index) {
    writeFile(folder / "C" / std::to_string(index), "");
  }
  // Has to be asked before the extra file is written: exactly at the limit the answer is still
  // false, and one entry more turns it into true.
  bool atTheLimit = OriginalFile::folderHasEdits(folder / "C");
  writeFile(folder / "C" / "one more", "");

  bool pastTheLimit = OriginalFile::folderHasEdits(folder / "C");

  EXPECT_FALSE(atTheLimit);
  EXPECT_TRUE(pastTheLimit);
}

TEST(FolderWithEdits, TheFourSuffixesCurrentFirst) {
  // Comparing whole vectors pins the order too: both current endings come before the earlier ones,
  // with marks before video in each pair.
  EXPECT_EQ(OriginalFile::sidecarSuffixes(),
            (std::vector<std::string>{".vorell.json", ".vorell-video.json", ".orbek.json", ".orbek-video.json"}));
}

}  // namespace
