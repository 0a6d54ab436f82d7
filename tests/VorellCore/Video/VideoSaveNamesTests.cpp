/*
 * Exercises the naming of a saved copy of a video, the check of a chosen destination and the notes
 * shown afterwards. Names and destinations are tried on real files in temporary folders, while a
 * replaced FolderAccess counts the lookups or makes them fail. An edits file such as
 * `x.vorell-video.json` occupies the name x just as a video does, for the name search and the
 * destination check alike. Tests that compare wording set the interface language before they ask
 * for text.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "VorellCore/Video/VideoSaveNames.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Sidecars/SimulatedFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

using DestinationRefusal = CaptureDestination::Refusal;

const VideoEdit editedVideo{{{1, 2}}, false};

TEST(VideoSaveNamesTest, NameSaysWhetherTheCopyIsEdited) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  const fs::path video = "/captures/2025-01-02 10.11.12.mp4";

  EXPECT_EQ(VideoSaveNames::suggestedName(video, editedVideo), "2025-01-02 10.11.12 edited");
  // Removing the sound alone, with no cuts, already counts as edited.
  EXPECT_EQ(VideoSaveNames::suggestedName(video, VideoEdit{{}, true}), "2025-01-02 10.11.12 edited");
  EXPECT_EQ(VideoSaveNames::suggestedName(video, VideoEdit::original()), "2025-01-02 10.11.12 copy");
}

TEST(VideoSaveNamesTest, BesideTheOriginalTakesTheFirstFreeName) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  struct Row {
    std::vector<std::string> present;
    std::string expected;
  };
  // Names are compared without their extension, so a .mov or an edits file blocks the .mp4 too. In
  // the last row the .mov takes the plain name and the .json takes (2), which leaves (3);
  // numbering starts at 2.
  const Row cases[] = {
      {{}, "2025-01-02 10.11.12 edited.mp4"},
      {{"2025-01-02 10.11.12 edited.mp4"}, "2025-01-02 10.11.12 edited (2).mp4"},
      {{"2025-01-02 10.11.12 edited.vorell-video.json"}, "2025-01-02 10.11.12 edited (2).mp4"},
      {{"2025-01-02 10.11.12 edited.mov", "2025-01-02 10.11.12 edited (2).orbek-video.json"},
       "2025-01-02 10.11.12 edited (3).mp4"},
  };

  for (const Row& row : cases) {
    TemporaryFolder folder;
    const fs::path video = folder / "2025-01-02 10.11.12.mp4";
    writeFile(video, "video");
    for (const auto& name : row.present) writeFile(folder / name, "x");

    const auto url = VideoSaveNames::besideOriginalURL(video, editedVideo);

    // Stops before std::get, which would throw if the result held a failure.
    ASSERT_TRUE(std::holds_alternative<fs::path>(url)) << row.expected;
    EXPECT_EQ(std::get<fs::path>(url), folder / row.expected);
  }
}

TEST(VideoSaveNamesTest, BesideAVideoWhoseFolderIsGoneFails) {
  TemporaryFolder folder;
  writeFile(folder / "file", "x");

  // A missing folder and a plain file standing where the folder should be are told apart by their
  // error codes, and neither yields a made-up free name.
  for (const auto& [video, error] :
       {std::pair{folder / "gone" / "v.mp4", ENOENT}, {folder / "file" / "v.mp4", ENOTDIR}}) {
    EXPECT_EQ(VideoSaveNames::besideOriginalURL(video, editedVideo),
              CaptureStore::Result<fs::path>(CaptureStore::Failure::posix(error)));
  }
}

// Counts every question put to the folder.
class CountingFolder : public FolderAccess {
public:
  // Mutable because the overridden methods are const. Each override counts first and then forwards
  // to the real folder, so answers stay the same and a failed lookup is counted too.
  mutable int calls = 0;
  int openFolder(const char* path) const override { return ++calls, FolderAccess::openFolder(path); }
  int statAt(int folder, const char* name, struct ::stat* status) const override {
    return ++calls, FolderAccess::statAt(folder, name, status);
  }
  int lstat(const char* path, struct ::stat* status) const override {
    return ++calls, FolderAccess::lstat(path, status);
  }
  bool list(const char* path, const Visit& visit) const override { return ++calls, FolderAccess::list(path, visit); }
};

TEST(VideoSaveNamesTest, ALinkToTheVideoSharesItsEditsWithoutAskingTheFolder) {
  TemporaryFolder folder;
  fs::create_directory(folder / "Other");
  const fs::path original = folder / "v.mp4";
  const fs::path moved = folder / "Other" / "w.mp4";
  writeFile(original, "video");
  writeFile(moved, "moved video");
  fs::create_hard_link(original, folder / "Other" / "hard.mp4");
  fs::create_symlink(original, folder / "Other" / "soft.mp4");
  fs::create_hard_link(moved, folder / "Other" / "hard-moved.mp4");

  for (const char* name : {"hard.mp4", "soft.mp4"}) {
    const CountingFolder access;

    // Both links lead to the file of `original`, though their folder and name differ from it. That
    // must be settled before the first question goes through `access`, hence the count of 0. A
    // hard link to `moved`, one of the further places passed in the list, is refused in the same
    // way.
    const auto refusal = VideoSaveNames::destinationRefusal(folder / "Other" / name, original, {moved}, access);

    EXPECT_EQ(refusal, DestinationRefusal::sharesOriginalEdits()) << name;
    EXPECT_EQ(access.calls, 0) << name;
  }
  EXPECT_EQ(VideoSaveNames::destinationRefusal(folder / "Other" / "hard-moved.mp4", original, {moved}),
            DestinationRefusal::sharesOriginalEdits());
}

TEST(VideoSaveNamesTest, TheLastRefusalCountsUnlessOneSharesTheEdits) {
  TemporaryFolder folder;
  for (const char* name : {"A", "Out"}) fs::create_directory(folder / name);
  for (const char* name : {"A/x.mp4", "Out/y.mp4", "Out/new.vorell-video.json"}) writeFile(folder / name, "x");
  const fs::path destination = folder / "Out" / "new.mp4";
  // Lookups in the destination's folder fail, as on a disk that has just gone away.
  VorellTest::SimulatedFolder unreachable;
  unreachable.statAtFailure = EIO;

  // new.mp4 does not exist yet, but new.vorell-video.json already lies beside it and belongs to
  // other edits.
  EXPECT_EQ(VideoSaveNames::destinationRefusal(destination, folder / "A/x.mp4", {}),
            DestinationRefusal::keepsOtherEdits());
  // The same destination now gets a different refusal, because the lookup that would find the
  // edits file fails with EIO.
  EXPECT_EQ(VideoSaveNames::destinationRefusal(destination, folder / "A/x.mp4", {folder / "Out/y.mp4"}, unreachable),
            DestinationRefusal::temporarilyUnavailable());
  // y.mov is not there either; having the folder and stem of y.mp4 is enough to share its edits.
  EXPECT_EQ(VideoSaveNames::destinationRefusal(folder / "Out/y.mov", folder / "A/x.mp4", {folder / "Out/y.mp4"}),
            DestinationRefusal::sharesOriginalEdits());
  EXPECT_EQ(VideoSaveNames::destinationRefusal(folder / "Out/free.mp4", folder / "A/x.mp4", {folder / "Out/y.mp4"}),
            std::nullopt);
}

TEST(VideoSaveNamesTest, SavedNoteTellsWhatTheNewVideoHolds) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  const fs::path saved = "/captures/v edited.mp4";

  EXPECT_EQ(VideoSaveNames::savedNote(saved, VideoSaveNames::heldOnlyHereReason()),
            "Saved as a new video: v edited.mp4. The new video includes these cuts; the original capture's edits are "
            "still held only here.");
  // The reason is appended as given, with no full stop added, and only the file name of the path
  // is shown.
  EXPECT_EQ(VideoSaveNames::savedNote(saved, "The original video is left as it was"),
            "Saved as a new video: v edited.mp4. The original video is left as it was");
}

TEST(VideoSaveNamesTest, SavedNoteInTraditionalChineseEndsTheNameWithAFullWidthStop) {
  const InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);

  // No space follows the full-width stop, unlike the ". " of the English note.
  EXPECT_EQ(VideoSaveNames::savedNote("/captures/v.mp4", "原片不變"), "已另存為新影片：v.mp4。原片不變");
}

TEST(VideoSaveNamesTest, ChosenLengthHasOneDecimal) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);

  EXPECT_EQ(VideoSaveNames::chosenLengthText(2, 12.5), "2.0 s chosen of 12.5 s");
  // Rounding may reach 0.0 or carry over, 3599.96 to 3600.0, and long videos stay in seconds.
  EXPECT_EQ(VideoSaveNames::chosenLengthText(0.04, 3599.96), "0.0 s chosen of 3600.0 s");
}

}  // namespace
