/*
 * Checks how an inspection of held capture files decides their standing after something on disk
 * may have changed. A test opens the files of a small picture, often takes a snapshot of its
 * sidecar, changes the folder, and then asks for an inspection with the caller's flags. The order
 * matters: whatever exists before the files are opened and the snapshot is taken is the baseline,
 * and only later changes can count. The last steps of some tests hand the inspection back to the
 * files to learn what should be reopened.
 */
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/RefusingCalls.h"

#include <gtest/gtest.h>

using namespace Vorell;
using HeldCapture::Standing;
using VorellTest::FailingListing;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The text ends in "1}" without a newline, so a case can alter the version digit or append one
// byte and know exactly how the sidecar differs.
const std::string marks = R"({"annotations":[],"crop":[[1,1],[20,20]],"version":1})";

class HeldCaptureFilesInspection : public ::testing::Test {
protected:
  // captures is built from folder and media from captures, so the members below must stay declared
  // in that order.
  HeldCaptureFilesInspection() : captures(fs::canonical(folder.path())), media(captures / "a.png") {
    writeFile(media, "picture");
  }

  // Passes on whatever kept holds at the time of the call. A test that expects asHeld has to take
  // its snapshot first, because an empty one counts as a change.
  HeldCaptureFiles::Inspection pictureInspection(const HeldCaptureFiles& files, bool unkept, bool conflicted,
                                                 bool unchangedSinceOpen = true) {
    return files.inspectPicture(unkept, conflicted, unchangedSinceOpen, kept, reader);
  }

  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
  AnnotationStorage::Reader reader;
  // Empty until a test takes a snapshot; one test leaves it empty on purpose.
  std::optional<SidecarFile::Snapshot> kept;
};

// One row: what happens to the folder after opening, the three flags the caller passes, and the
// standing that must follow.
struct StandingCase {
  const char* name;
  std::function<void(const fs::path& captures)> change;
  bool unkept;
  bool conflicted;
  bool unchangedSinceOpen;
  Standing expected;
};

class InspectionStanding : public HeldCaptureFilesInspection, public ::testing::WithParamInterface<StandingCase> {};

// The sidecar is written before the files are opened and the snapshot is taken, so the row's
// change is the only difference the inspection can find on disk.
TEST_P(InspectionStanding, DecidesFromSharingContentsAndTheCallersFlags) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(media);
  kept = AnnotationStorage::snapshot(media);
  GetParam().change(captures);

  const auto inspection =
      pictureInspection(files, GetParam().unkept, GetParam().conflicted, GetParam().unchangedSinceOpen);

  EXPECT_EQ(inspection.standing, GetParam().expected);
  // Whatever the standing, the inspection carries the owner of the files that made it.
  EXPECT_EQ(inspection.owner, files.owner());
}

const auto nothing = [](const fs::path&) {};
// The added space leaves the JSON with the same meaning, yet the rows expect a change: equal marks
// do not excuse a rewritten sidecar.
const auto sidecarRewritten = [](const fs::path& c) { writeFile(c / "a.vorell.json", marks + " "); };
// a.jpg and a.png both lead to a.vorell.json, so the new file makes the sidecar name shared.
const auto sharedNow = [](const fs::path& c) { writeFile(c / "a.jpg", "other"); };

// A conflict the caller already knows of decides alone. Otherwise a rewritten sidecar, a changed
// media stamp or new sharing gives changedElsewhere, and unkept edits turn each of these into
// inConflict. Unkept edits with nothing changed remain asHeld.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectionStanding,
    ::testing::Values(StandingCase{"unchanged", nothing, false, false, true, Standing::asHeld},
                      StandingCase{"unchangedWithUnkept", nothing, true, false, true, Standing::asHeld},
                      StandingCase{"conflictedWinsOverEverything", nothing, false, true, true, Standing::inConflict},
                      StandingCase{"rewritten", sidecarRewritten, false, false, true, Standing::changedElsewhere},
                      StandingCase{"rewrittenWithUnkept", sidecarRewritten, true, false, true, Standing::inConflict},
                      StandingCase{"mediaStampChanged", nothing, false, false, false, Standing::changedElsewhere},
                      StandingCase{"mediaStampChangedWithUnkept", nothing, true, false, false, Standing::inConflict},
                      StandingCase{"sharedNow", sharedNow, false, false, true, Standing::changedElsewhere},
                      StandingCase{"sharedNowWithUnkept", sharedNow, true, false, true, Standing::inConflict}),
    [](const auto& row) { return std::string(row.param.name); });

// Nothing on disk changes here; the missing snapshot alone makes the picture count as changed.
TEST_F(HeldCaptureFilesInspection, ADocumentWithoutAKeptSnapshotCountsAsChanged) {
  HeldCaptureFiles files(media);

  EXPECT_EQ(pictureInspection(files, false, false).standing, Standing::changedElsewhere);
  EXPECT_EQ(pictureInspection(files, true, false).standing, Standing::inConflict);
  // inspect takes no snapshot, so the missing one does not matter and the same files stand as
  // held.
  EXPECT_EQ(files.inspect(false, false).standing, Standing::asHeld);
}

// The files start without knowing whether the sidecar name was shared. The inspection finds no
// other capture, and from then on sharedAtOpen answers false instead of unknown, even though files
// is const. No sidecar exists either, and a snapshot of that absence still fits.
TEST_F(HeldCaptureFilesInspection, SharingUnknownAtOpenBecomesFalseWhenNothingIsShared) {
  const auto sharing = HeldCaptureFiles::InitialSharing::make(std::nullopt);
  const auto files = HeldCaptureFiles::make(media, sharing);
  kept = AnnotationStorage::snapshot(media);

  const auto inspection = pictureInspection(files, false, false);

  EXPECT_EQ(inspection.standing, Standing::asHeld);
  EXPECT_EQ(inspection.shared, false);
  EXPECT_EQ(files.sharedAtOpen(), false);
  EXPECT_FALSE(files.sharingUncertain());
}

// With sharing unknown at open, a neighbour found now cannot be shown to have been there before,
// so it is treated as a change.
TEST_F(HeldCaptureFilesInspection, SharingUnknownAtOpenAndSharedNowIsAChange) {
  const auto files = HeldCaptureFiles::make(media, HeldCaptureFiles::InitialSharing::make(std::nullopt));
  kept = AnnotationStorage::snapshot(media);
  writeFile(captures / "a.jpg", "other");

  EXPECT_EQ(pictureInspection(files, false, false).standing, Standing::changedElsewhere);
  EXPECT_EQ(pictureInspection(files, true, false).standing, Standing::inConflict);
}

// The neighbour is there before the files are opened. Sharing is no change in itself; only a
// difference from the state at open is.
TEST_F(HeldCaptureFilesInspection, SharedAtOpenAndStillSharedIsAsHeld) {
  writeFile(captures / "a.jpg", "other");
  HeldCaptureFiles files(media);
  kept = AnnotationStorage::snapshot(media);

  const auto inspection = pictureInspection(files, false, false);

  EXPECT_EQ(inspection.standing, Standing::asHeld);
  EXPECT_EQ(inspection.shared, true);
}

// One row: the bytes placed beside the renamed picture, and the standing and refusal they must
// lead to.
struct CopyCase {
  const char* name;
  std::string copy;
  bool unkept;
  Standing expected;
  std::optional<EditorError> refusal;
};

class InspectionCopies : public HeldCaptureFilesInspection, public ::testing::WithParamInterface<CopyCase> {};

// The snapshot is taken under the old name and the old sidecar stays in place, so after the rename
// two sidecars could hold the edits. Only equal bytes leave no doubt about which one counts.
TEST_P(InspectionCopies, AcceptsAnIdenticalCopyUnderTheNewNameOnly) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(media);
  kept = AnnotationStorage::snapshot(media);
  fs::rename(media, captures / "b.png");
  writeFile(captures / "b.vorell.json", GetParam().copy);

  const auto inspection = pictureInspection(files, GetParam().unkept, false);

  EXPECT_EQ(inspection.standing, GetParam().expected);
  EXPECT_EQ(inspection.refusal, GetParam().refusal);
}

// Cutting the last two characters and adding "2}" turns "version":1} into "version":2}. The length
// stays the same, so the difference shows only in the contents.
INSTANTIATE_TEST_SUITE_P(Copies, InspectionCopies,
                         ::testing::Values(CopyCase{"identical", marks, false, Standing::asHeld, std::nullopt},
                                           CopyCase{"oneByteAltered", marks.substr(0, marks.size() - 2) + "2}", false,
                                                    Standing::changedElsewhere, EditorError::uncertainEdits()},
                                           CopyCase{"oneByteAlteredWithUnkept",
                                                    marks.substr(0, marks.size() - 2) + "2}", true,
                                                    Standing::inConflict, EditorError::uncertainEdits()}),
                         [](const auto& row) { return std::string(row.param.name); });

// The path stays the same but the file behind it is a new one. The inspection offers files to
// reopen with an owner of their own, and these identify the new file.
TEST_F(HeldCaptureFilesInspection, ACaptureReplacedAtItsFirstPlaceReopensThere) {
  HeldCaptureFiles files(media);
  fs::remove(media);
  writeFile(media, "another picture");

  const auto inspection = files.inspect(false, false);
  const auto toOpen = files.filesToOpen(inspection);

  EXPECT_EQ(inspection.standing, Standing::changedElsewhere);
  ASSERT_TRUE(inspection.reopenFiles);
  EXPECT_NE(inspection.reopenFiles->owner(), files.owner());
  ASSERT_TRUE(std::holds_alternative<HeldCaptureFiles>(toOpen));
  EXPECT_EQ(std::get<HeldCaptureFiles>(toOpen).identity(), fileIdentity(media));
}

// Both objects hold the same picture, but each has its own owner. An inspection is accepted only
// by the files it came from, even when the media is the same.
TEST_F(HeldCaptureFilesInspection, AnInspectionOfOtherFilesOpensNothing) {
  HeldCaptureFiles files(media);
  HeldCaptureFiles other(media);

  const auto toOpen = other.filesToOpen(files.inspect(false, false));
  const auto own = files.filesToOpen(files.inspect(false, false));

  // When there is no error the fallback is a different one, so the comparison fails instead of
  // dereferencing a null pointer.
  EXPECT_EQ(std::get_if<EditorError>(&toOpen) ? *std::get_if<EditorError>(&toOpen) : EditorError::inConflict(),
            EditorError::uncertainEdits());
  ASSERT_TRUE(std::holds_alternative<HeldCaptureFiles>(own));
  EXPECT_EQ(std::get<HeldCaptureFiles>(own).owner(), files.owner());
  // The owner carries over to the files to open, but their record of sharing at open is a new one.
  EXPECT_NE(std::get<HeldCaptureFiles>(own).sharingAtOpen(), files.sharingAtOpen());
}

struct ListingCase {
  const char* name;
  bool conflicted;
  Standing expected;
};

class InspectionListing : public HeldCaptureFilesInspection, public ::testing::WithParamInterface<ListingCase> {};

// Sharing was known to be false at open, but without a listing it cannot be confirmed now. The
// inspection then gives no answer on sharing and nothing to reopen, while a known conflict still
// decides the standing.
TEST_P(InspectionListing, AFolderThatCannotBeListedIsTemporarilyUnavailable) {
  // The files receive its address, so it is declared before them and outlives them.
  const FailingListing failing;
  const auto files =
      HeldCaptureFiles::make(media, HeldCaptureFiles::InitialSharing::make(false), {&FileCalls::system(), &failing});

  const auto inspection = files.inspect(false, GetParam().conflicted);

  EXPECT_EQ(inspection.standing, GetParam().expected);
  EXPECT_EQ(inspection.shared, std::nullopt);
  EXPECT_EQ(inspection.refusal, EditorError::temporarilyUnavailable());
  EXPECT_FALSE(inspection.reopenFiles);
  EXPECT_TRUE(files.sharingUncertain());
}

INSTANTIATE_TEST_SUITE_P(Listing, InspectionListing,
                         ::testing::Values(ListingCase{"plain", false, Standing::temporarilyUnavailable},
                                           ListingCase{"conflicted", true, Standing::inConflict}),
                         [](const auto& row) { return std::string(row.param.name); });

// The baseline is an argument here and stays the same for both calls, so the newline written
// between them is what turns asHeld into changedElsewhere.
TEST_F(HeldCaptureFilesInspection, RecheckComparesWithTheGivenSnapshot) {
  writeFile(captures / "a.vorell.json", marks);
  HeldCaptureFiles files(media);
  const auto baseline = AnnotationStorage::snapshot(media);

  const auto before = files.recheckPicture(false, false, baseline);
  writeFile(captures / "a.vorell.json", marks + "\n");
  const auto after = files.recheckPicture(false, false, baseline);

  EXPECT_EQ(before.standing, Standing::asHeld);
  EXPECT_EQ(after.standing, Standing::changedElsewhere);
}

}  // namespace
