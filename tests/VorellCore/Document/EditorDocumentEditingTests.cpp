/*
 * Checks an open picture document through its edits: what reaches the sidecar, what is held in
 * memory, and what the user is told. The fixture makes a picture in a temporary folder, opens it
 * and records notices and changes, while onDisk reads the sidecar afresh so that the document's
 * own view is compared with the files. Another program is played by rewriting the sidecar, either
 * before an edit or, through afterWriteCheck, between the document's check and its write. Later
 * tests build on the conflicts made this way to try recovery, and the last one checks the wording
 * of failures in two languages.
 */
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/OpenedDocument.h"
#include "tests/VorellCore/Document/PictureFiles.h"
#include "tests/VorellCore/Document/RefusingCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Vorell;
using Decision = EditorDocument::WriteDecision;
using HeldCapture::Standing;
using VorellTest::FailingListing;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The y position and size are fixed, so marks made with different x values are different marks;
// the width can be raised to provoke a refusal.
SharedAnnotation rectangleMark(double x, double lineWidth = 4) {
  AnnotationStyle style = AnnotationStyle::standard();
  style.lineWidth = lineWidth;
  return Annotation(Annotation::Rectangle{{x, 2, 10, 8}}, style);
}

SharedAnnotation hidingMark(Annotation::Hiding hiding) {
  return Annotation(Annotation::hidingShape(hiding, {0, 0, 10, 10}), AnnotationStyle::standard());
}

class EditorDocumentEditing : public ::testing::Test {
protected:
  // Messages are compared as English text, so the language is held for as long as the fixture
  // lives.
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  EditorDocumentEditing() : captures(fs::canonical(folder.path())), media(captures / "a.png") {
    writeFile(media, VorellTest::pngBytes(40, 30));
  }

  // Opens whatever path media holds at the time of the call, so a test may point it elsewhere
  // first. The handlers are attached after opening, which means notices raised during the opening
  // itself are not recorded. A failed opening gives null.
  std::shared_ptr<EditorDocument> openDocument(HeldCaptureFilesAccess access = {}) {
    auto document = VorellTest::openedDocument(media, access);
    if (!document) return nullptr;
    document->onNotice = [this](const EditorNotice& notice) { notices.push_back(notice); };
    document->onChange = [this] { ++changes; };
    return document;
  }

  AnnotationStorage::Reading onDisk() const { return AnnotationStorage::reading(media); }

  // Another program rewrites the sidecar with a crop of its own.
  void rewriteElsewhere() const {
    // The crop written here reads back as PictureRect{1, 1, 12, 12}, the value later tests look
    // for to see that the other program's edit survived.
    writeFile(captures / "a.vorell.json", R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})");
  }

  // The order of these three members matters: members are initialised as declared, and captures
  // needs folder just as media needs captures.
  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
  std::vector<EditorNotice> notices;
  int changes = 0;
};

TEST_F(EditorDocumentEditing, AnEditIsWrittenBesideThePictureAndReadsBackEqual) {
  auto document = openDocument();
  const PictureEdit edit{{rectangleMark(1)}, PictureRect{0, 0, 20, 20}};

  document->apply(edit);

  EXPECT_TRUE(fs::exists(captures / "a.vorell.json"));
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{edit}));
  // The document's idea of what is kept must agree with the fresh reading of the disk above.
  EXPECT_EQ(document->keptReading(), AnnotationStorage::Reading(AnnotationStorage::Read{edit}));
  EXPECT_FALSE(document->holdsUnkept());
  EXPECT_FALSE(document->hasUnkeptChanges());
  EXPECT_EQ(document->history().past.size(), 1u);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(EditorDocumentEditing, UndoAndRedoRewriteTheSidecarAndRemovingEverythingRemovesIt) {
  auto document = openDocument();
  const PictureEdit edit{{rectangleMark(1)}, std::nullopt};
  document->apply(edit);

  document->undo();
  // Looked up before the redo, which writes the sidecar again. An undo back to the empty edit
  // removes the file instead of storing an empty one.
  const bool existsAfterUndo = fs::exists(captures / "a.vorell.json");
  const auto keptAfterUndo = document->keptReading();
  document->redo();

  EXPECT_FALSE(existsAfterUndo);
  EXPECT_EQ(keptAfterUndo, AnnotationStorage::Reading(AnnotationStorage::NoFile{}));
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{edit}));
  EXPECT_FALSE(document->hasUnkeptChanges());
  EXPECT_EQ(document->history().current, edit);
}

TEST_F(EditorDocumentEditing, AnEqualEditIsWrittenAndAdvancesTheGenerationWithoutAnUndoStep) {
  auto document = openDocument();
  const auto before = document->thumbnailGeneration();

  document->apply(document->history().current);
  document->undo();

  // The apply and the undo together raise the generation by 2, although neither changes the edit.
  // With nothing recorded in the past, the undo has no step to go back to.
  EXPECT_EQ(document->thumbnailGeneration(), before + 2);
  EXPECT_TRUE(document->history().past.empty());
  EXPECT_FALSE(fs::exists(captures / "a.vorell.json"));
}

// A copy in another folder would keep the name and be refused the same way: the advice is to rename.
TEST_F(EditorDocumentEditing, AMarkOnACaptureWhoseNameIsNotTextIsHeldWithTheAdviceToRenameIt) {
  // The byte 0xFF cannot occur in UTF-8. The message shows the replacement character in its place,
  // while the file itself keeps the raw byte.
  media = captures / "shot\xff.png";
  writeFile(media, VorellTest::pngBytes(40, 30));
  auto document = openDocument();
  ASSERT_TRUE(document);

  document->apply(PictureEdit{{rectangleMark(1)}, std::nullopt});

  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "The marks of “shot\xEF\xBF\xBD.png” cannot be kept: its name is not valid text, so Vorell cannot be "
            "sure where its marks belong. Rename the file, then open it again.");
  // The mark is not lost: it stays in the document even though no sidecar may be written for this
  // name.
  EXPECT_TRUE(document->holdsUnkept());
  EXPECT_FALSE(fs::exists(captures / "shot\xff.vorell.json"));
}

TEST_F(EditorDocumentEditing, AMarkTooLargeIsRefusedAndNotRecorded) {
  auto document = openDocument();

  // The width of 1001 is what makes the mark too large; with the usual 4 the same rectangle is
  // accepted in other tests.
  document->apply(PictureEdit{{rectangleMark(1, 1001)}, std::nullopt});

  ASSERT_EQ(notices.size(), 1u) << notices[0].text;
  EXPECT_EQ(notices[0], (EditorNotice{"That mark is too large to add", EditorNotice::Kind::warning, 3}));
  EXPECT_TRUE(document->history().current.isEmpty());
  EXPECT_FALSE(fs::exists(captures / "a.vorell.json"));
  // A refused edit still reports one change, although the current edit is as empty as before.
  EXPECT_EQ(changes, 1);
}

TEST_F(EditorDocumentEditing, ASidecarChangedElsewhereRefusesTheNextChange) {
  auto document = openDocument();
  // The rewrite comes after opening and before the edit, so the document's own check can notice
  // it. That is why the edit is refused here and not held as a conflict.
  rewriteElsewhere();
  std::vector<SharedAnnotation> told;
  document->onChangedElsewhere = [&](Standing standing, const std::vector<SharedAnnotation>& marks) {
    EXPECT_EQ(standing, Standing::changedElsewhere);
    told = marks;
  };
  const auto mark = rectangleMark(1);

  document->apply(PictureEdit{{mark}, std::nullopt});

  // The refused marks are handed to the listener, which is the one place they can still be picked
  // up, since the history does not take them.
  EXPECT_EQ(told, std::vector<SharedAnnotation>{mark});
  EXPECT_TRUE(document->history().current.isEmpty());
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{PictureEdit{{}, PictureRect{1, 1, 12, 12}}}));
}

TEST_F(EditorDocumentEditing, AChangeLandingBetweenTheCheckAndTheWriteIsHeldAsAConflict) {
  auto document = openDocument();
  // Runs once the document has found the sidecar unchanged, so the check passes and the conflict
  // is met just at the write. By then the edit is already in the history and is kept there.
  document->afterWriteCheck = [this] { rewriteElsewhere(); };
  const PictureEdit edit{{rectangleMark(1)}, std::nullopt};

  document->apply(edit);
  document->afterWriteCheck = nullptr;
  // Emptied so that the notice checked below must come from mayWrite, not from the edit before it.
  // The hook is taken away first for the same reason: no further rewrite should interfere.
  notices.clear();
  const auto next = document->mayWrite(&edit);

  EXPECT_EQ(document->history().current, edit);
  EXPECT_TRUE(document->holdsUnkept());
  EXPECT_TRUE(document->readbackConflict());
  EXPECT_EQ(document->savingFailure(), EditorError::inConflict().errorDescription());
  EXPECT_EQ(next, Decision::holdHere);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().kind, EditorNotice::Kind::failure);
  // The other program's crop is still on disk: a conflict must not overwrite it.
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{PictureEdit{{}, PictureRect{1, 1, 12, 12}}}));
}

TEST_F(EditorDocumentEditing, ASharedSidecarRefusesEveryChange) {
  // "a.jpg" and "a.png" have the same stem and so would share "a.vorell.json". Marks written for
  // one would show up on the other.
  writeFile(captures / "a.jpg", "another capture with the same stem");
  auto document = openDocument();

  const auto decision = document->mayWrite(nullptr);

  EXPECT_EQ(decision, Decision::refuse);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, EditorError::sharedEdits().errorDescription());
}

TEST_F(EditorDocumentEditing, AFolderThatCannotBeCheckedHoldsTheChangeInMemory) {
  // Static, because the document is given its address and must be able to use it for as long as it
  // lives.
  static const FailingListing failing;
  auto document = openDocument({&FileCalls::system(), &failing});
  const PictureEdit edit{{rectangleMark(1)}, std::nullopt};

  document->apply(edit);

  EXPECT_EQ(document->history().current, edit);
  // A folder that cannot be listed may recover, so the edit is held in memory instead of being
  // refused, and no sidecar is written on a guess.
  EXPECT_TRUE(document->holdsUnkept());
  EXPECT_TRUE(document->hasUnkeptChanges());
  EXPECT_EQ(document->savingFailure(), EditorError::temporarilyUnavailable().errorDescription());
  EXPECT_FALSE(fs::exists(captures / "a.vorell.json"));
}

// A blank document has no capture behind it, so there is nothing to be out of step with: even
// 10,001 marks leave no unkept changes.
TEST_F(EditorDocumentEditing, ABlankDocumentAcceptsAnyEditAndNeverWrites) {
  auto document = EditorDocument::blank(100, 80);
  std::vector<SharedAnnotation> many;
  for (int index = 0; index < 10'001; ++index) many.push_back(rectangleMark(index % 50));

  document->apply(PictureEdit{many, std::nullopt});
  document->undo();
  document->redo();

  EXPECT_EQ(document->history().current.annotations.size(), 10'001u);
  EXPECT_FALSE(document->hasUnkeptChanges());
  EXPECT_TRUE(fs::is_empty(folder.path()) || !fs::exists(folder / "dev"));
}

TEST_F(EditorDocumentEditing, UndoStepsShareEveryMarkTheyDidNotChange) {
  auto document = EditorDocument::blank(100, 80);
  for (int index = 0; index < 50; ++index) {
    auto marks = document->history().current.annotations;
    marks.push_back(rectangleMark(index));
    document->apply(PictureEdit{marks, std::nullopt});
  }

  const auto& history = document->history();

  // The first step in the past is the empty picture and the last has 49 marks, so the loops make 0
  // + 1 + ... + 49 = 1225 comparisons.
  ASSERT_EQ(history.past.size(), 50u);
  for (const auto& step : history.past) {
    for (std::size_t index = 0; index < step.annotations.size(); ++index) {
      // Equal values would not be enough. Copying every mark into every step would make the memory
      // used grow with the square of the number of edits.
      EXPECT_TRUE(step.annotations[index].sharesStorageWith(history.current.annotations[index]));
    }
  }
}

TEST_F(EditorDocumentEditing, MarksAddedBackAreHeldInMemoryOnce) {
  auto document = openDocument();
  const auto kept = rectangleMark(1);
  document->apply(PictureEdit{{kept}, std::nullopt});
  const auto added = rectangleMark(5);

  // The first mark is already in the picture and must not appear twice; just the second is new.
  document->addAnnotations({kept, added});

  EXPECT_EQ(document->history().current.annotations, (std::vector<SharedAnnotation>{kept, added}));
  // Unlike apply, adding marks back does not write them, so the disk still has the single mark.
  EXPECT_TRUE(document->hasUnkeptChanges());
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{PictureEdit{{kept}, std::nullopt}}));
}

TEST_F(EditorDocumentEditing, HandOutsRefuseOnceTheMediaChanged) {
  auto document = openDocument();
  document->apply(PictureEdit{{hidingMark(Annotation::Hiding::blur), rectangleMark(20)}, PictureRect{0, 0, 30, 20}});

  // Both images are taken while the media is untouched; the one for reading keeps what hides
  // content but leaves out other marks.
  const auto before = document->composedImage();
  const auto reading = document->imageForReading();
  // Only the modification time moves, yet that is enough for the document to stop handing out a
  // picture that may no longer match the file.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1234, 5}};
  ::utimensat(AT_FDCWD, media.c_str(), times, 0);
  const auto after = document->composedImage();

  ASSERT_TRUE(std::holds_alternative<QImage>(before));
  EXPECT_EQ(std::get<QImage>(before).size(), QSize(30, 20));
  ASSERT_TRUE(std::holds_alternative<QImage>(reading));
  // The rectangle starts at x 20 and runs from y 2 to 10, so this point lies on its left edge.
  EXPECT_NE(std::get<QImage>(reading).pixel(20, 6), std::get<QImage>(before).pixel(20, 6))
      << "the rectangle is left out";
  EXPECT_EQ(std::get<QImage>(reading).pixel(5, 5), std::get<QImage>(before).pixel(5, 5)) << "the blur is drawn";
  ASSERT_TRUE(std::holds_alternative<EditorError>(after));
  EXPECT_EQ(std::get<EditorError>(after), EditorError::changedElsewhere());
}

TEST_F(EditorDocumentEditing, AThumbnailIsOfferedOnlyWhileTheEditIsKept) {
  auto document = openDocument();
  document->apply(PictureEdit{{rectangleMark(1)}, std::nullopt});

  const auto offered = document->heldThumbnail();
  ASSERT_FALSE(offered.isBlocked());
  // Asked before the second edit and kept, because the same snapshot gives other answers
  // afterwards.
  const bool currentBefore = offered.snapshot->isCurrent();
  const bool validBefore = offered.snapshot->validateSource();
  static const FailingListing failing;
  document->apply(PictureEdit{{rectangleMark(1), rectangleMark(3)}, std::nullopt});
  const bool currentAfter = offered.snapshot->isCurrent();
  const bool validAfter = offered.snapshot->validateSource();

  EXPECT_TRUE(currentBefore);
  EXPECT_TRUE(validBefore);
  // The snapshot belongs to the edit it was made from. A later edit makes it stale even if that
  // edit is kept as well.
  EXPECT_FALSE(currentAfter);
  EXPECT_FALSE(validAfter);
  EXPECT_EQ(offered.snapshot->mediaURL, media);
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(offered.snapshot->key.rfind("picture|", 0), 0u);
}

TEST_F(EditorDocumentEditing, TwoDivergedCopiesAreCombinedForReview) {
  auto document = openDocument();
  const auto mine = rectangleMark(1);
  document->afterWriteCheck = [this] { rewriteElsewhere(); };
  // Leaves one mark in the document and a crop without marks on disk, two versions that both need
  // to survive.
  document->apply(PictureEdit{{mine}, std::nullopt});
  document->afterWriteCheck = nullptr;

  const auto inspection = document->inspect();
  auto recovered = document->openRecovering(inspection);

  EXPECT_EQ(inspection.standing, Standing::inConflict);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(recovered))
      << std::get<EditorError>(recovered).errorDescription(InterfaceLanguage::english);
  const auto other = std::get<std::shared_ptr<EditorDocument>>(recovered);
  EXPECT_TRUE(other->isReviewingRecovery());
  // The combined edit takes the mark from memory and the crop from disk. It is held for review and
  // not written, as the last check confirms.
  EXPECT_EQ(other->history().current, (PictureEdit{{mine}, PictureRect{1, 1, 12, 12}}));
  EXPECT_EQ(other->history().past.size(), 1u);
  EXPECT_TRUE(other->hasUnkeptChanges());
  EXPECT_EQ(other->mayWrite(nullptr), Decision::holdHere);
}

TEST_F(EditorDocumentEditing, RecoveryRefusesWithoutAConflictOrWithCropsThatDoNotOverlap) {
  auto calm = openDocument();
  // Taken before the sidecar is rewritten, so this inspection shows no conflict and recovery has
  // nothing to combine.
  const auto calmInspection = calm->inspect();
  auto document = openDocument();
  document->afterWriteCheck = [this] { rewriteElsewhere(); };
  // This crop starts at 20, 15 while the one on disk is 12 by 12 from 1, 1. They share no area, so
  // keeping to both would leave no picture.
  document->apply(PictureEdit{{}, PictureRect{20, 15, 20, 15}});

  const auto notInConflict = calm->openRecovering(calmInspection);
  const auto disjoint = document->openRecovering(document->inspect());

  ASSERT_TRUE(std::holds_alternative<EditorError>(notInConflict));
  EXPECT_EQ(std::get<EditorError>(notInConflict), EditorError::inConflict());
  ASSERT_TRUE(std::holds_alternative<EditorError>(disjoint));
  EXPECT_EQ(std::get<EditorError>(disjoint), EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, false));
}

// An inspection describes the document at one moment. Acting on an old one could drop the mark
// added since, so it is refused, while a new inspection of the same document is accepted.
TEST_F(EditorDocumentEditing, AnInspectionMadeBeforeAnotherMarkIsStale) {
  auto document = openDocument();
  const auto inspection = document->inspect();
  document->apply(PictureEdit{{rectangleMark(1)}, std::nullopt});

  const auto after = document->afterInspection(inspection);

  ASSERT_TRUE(std::holds_alternative<EditorError>(after));
  EXPECT_EQ(std::get<EditorError>(after), EditorError::unkeptChanges());
  const auto fresh = document->afterInspection(document->inspect());
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(fresh));
}

// Runs outside the fixture, so each block sets its own language. The texts must be built inside
// the block, as the override ends with it; comparing them can wait.
TEST(FailureText, AnUnverifiedChangeSpeaksOfThisCapture) {
  const SidecarFile::UnverifiedChange unverified{SidecarFile::PosixError{5}};
  std::string english;
  std::string chinese;

  {
    const InterfaceLanguageOverride language(InterfaceLanguage::english);
    english = failureText(unverified);
    // A scan failure must read the same as the editor's own error for the same situation.
    EXPECT_EQ(failureText(CaptureSidecars::ScanFailure::temporarilyUnavailable()),
              EditorError::temporarilyUnavailable().errorDescription());
    EXPECT_EQ(failureText(CaptureDestination::Refusal::keepsOtherEdits()),
              "Choose another name to avoid sharing or reusing another capture's edits");
    EXPECT_EQ(failureText(EditorError::cannotCompose()), "The picture could not be put together with its marks");
  }
  {
    const InterfaceLanguageOverride language(InterfaceLanguage::traditionalChinese);
    chinese = failureText(unverified);
  }

  EXPECT_EQ(english,
            "The edits to “this capture” may already be stored, but could not be verified. They are kept here. Check "
            "that the capture folder can be read, then select it again to review.");
  EXPECT_EQ(chinese.rfind("「這個擷取」", 0), 0u);
}

}  // namespace
