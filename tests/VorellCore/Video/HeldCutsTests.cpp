/*
 * Drives an editing session over a video capture and its cuts sidecar on a real temporary folder:
 * opening, proving the media, keeping cuts, and reviewing a conflict. A session is opened from
 * held capture files, proven by reading the media, and only then takes commits, which are written
 * to the sidecar. Conflicts are staged by a hook that rewrites the sidecar just before the
 * session's own write. Proofs and reviews answer asynchronously, so the tests wait on the event
 * loop for them, then compare the session's state with what is on disk.
 */
#include "VorellCore/Video/HeldCuts.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Video/CutsFolder.h"
#include "tests/VorellCore/Video/TenSecondCuts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

using namespace Vorell;
using VorellTest::cutsBytes;
using VorellTest::textOf;
using VorellTest::waitFor;
using VorellTest::writeFile;
using Standing = HeldCapture::Standing;
namespace fs = std::filesystem;

namespace {

// The ranges are the seconds taken out, not those kept, and the flag says whether sound is
// removed.
const VideoEdit firstTwoSecondsCut{{{0, 2}}, false};
const VideoEdit secondFourCut{{{4, 5}}, false};

// A capture in a folder of its own. The cuts never read the media's tracks, so any bytes stand
// for its ten seconds.
struct Capture : VorellTest::CutsFolder {
  // The small file is read as a single chunk by a proof, which the cancellation test counts on.
  Capture() { writeFile(media, std::string(4096, '\x42')); }

  // Reports a failed opening and returns null, so callers check the result before using it.
  std::shared_ptr<HeldCuts> open(HeldCuts::Hooks hooks = {}) const {
    auto opened = VorellTest::TenSecondCuts::open(HeldCaptureFiles(media), std::move(hooks));
    if (auto* error = std::get_if<EditorError>(&opened)) {
      ADD_FAILURE() << "the clip does not open: " << error->errorDescription();
      return nullptr;
    }
    auto cuts = std::get<std::shared_ptr<HeldCuts>>(opened);
    // The callback writes into this Capture, which therefore has to outlive the session and stay
    // in place. Being set after opening, it hears only later notices. It is also why notices is
    // mutable: open is const.
    cuts->onNotice = [this](const EditorNotice& notice) { notices.push_back(notice); };
    return cuts;
  }

  mutable std::vector<EditorNotice> notices;
};

// Opened and proven, as the workbench has it before the first cut.
std::shared_ptr<HeldCuts> ready(const Capture& capture, HeldCuts::Hooks hooks = {}) {
  auto cuts = capture.open(std::move(hooks));
  if (!cuts) return nullptr;
  // A failed proof is reported here, but the session is still returned, and commits on it would
  // then do nothing.
  EXPECT_EQ(textOf(waitFor([&](auto done) { cuts->proveIfNeeded(done); })), "no error");
  return cuts;
}

// Cuts in conflict: another program writes the disk's cuts just before these write
// the held ones, which stay unkept.
std::shared_ptr<HeldCuts> inConflict(const Capture& capture, const VideoEdit& disk, const VideoEdit& held) {
  // Shared because the hooks are copied and outlive this function: all copies must see the
  // one-time write as spent. Were it repeated, every later write would meet a freshly rewritten
  // sidecar as well.
  auto pending = std::make_shared<std::optional<VideoEdit>>(disk);
  HeldCuts::Hooks hooks;
  hooks.beforeWrite = [pending, sidecar = capture.sidecar] {
    if (*pending) writeFile(sidecar, cutsBytes(**pending));
    pending->reset();
  };
  auto cuts = ready(capture, hooks);
  // The session last knew a folder without a sidecar, so finding the disk's cuts at this write is
  // the conflict.
  if (cuts) cuts->commit(held);
  return cuts;
}

TEST(HeldCutsOpeningTest, StartsFromWhatTheSidecarHolds) {
  struct Row {
    const char* name;
    std::optional<std::string> sidecar;
    VideoEdit edit;
    bool fromLaterVersion;
  };
  const Row rows[] = {
      {"noSidecar", std::nullopt, VideoEdit::original(), false},
      {"cuts", cutsBytes(firstTwoSecondsCut), firstTwoSecondsCut, false},
      {"laterVersionThatLetsThisOneRead", R"({"cuts":[[0,2]],"oldestReader":1,"removesSound":false,"version":2})",
       firstTwoSecondsCut, true},
  };
  for (const Row& row : rows) {
    Capture capture;
    if (row.sidecar) writeFile(capture.sidecar, *row.sidecar);
    const auto cuts = capture.open();
    ASSERT_TRUE(cuts) << row.name;
    EXPECT_EQ(cuts->currentEdit(), row.edit) << row.name;
    EXPECT_EQ(cuts->isFromLaterVersion(), row.fromLaterVersion) << row.name;
    // Cuts read from the sidecar are the starting point, not a step that could be undone.
    EXPECT_EQ(cuts->history().past.size(), 0u) << row.name;
    // Only a sidecar of a later version needs no proof before an edit.
    EXPECT_EQ(cuts->isStillChecking(), !row.fromLaterVersion) << row.name;
    // The request is still answered, without error, but no digest is started for it.
    if (row.fromLaterVersion) {
      EXPECT_EQ(textOf(waitFor([&](auto done) { cuts->proveIfNeeded(done); })), "no error");
      EXPECT_EQ(cuts->proofsStarted(), 0);
    }
    if (!row.sidecar) EXPECT_EQ(cuts->keptReading(), VideoEditStore::Reading::noFile());
  }
}

// Each row must fail with its own error. Version 3 is refused here while version 2 opened above,
// since only that one named an oldestReader this program satisfies.
TEST(HeldCutsOpeningTest, RefusesWhatItCannotAccountForAndWritesNothing) {
  struct Row {
    const char* name;
    std::optional<std::string> sidecar;
    // What happens between holding the capture and opening it.
    std::function<void(const Capture&)> afterHolding;
    EditorError expected;
  };
  const Row rows[] = {
      {"otherCutsUnderACandidateName", cutsBytes(firstTwoSecondsCut),
       [](const Capture& c) {
         fs::rename(c.media, c.folder / "moved.mp4");
         writeFile(c.folder / "moved.vorell-video.json", cutsBytes(secondFourCut));
       },
       EditorError::uncertainEdits()},
      {"unreadableCuts", "{not json", {}, EditorError::unreadableEdits("clip.vorell-video.json")},
      {"cutsOfALaterVersion",
       R"({"cuts":[],"removesSound":false,"version":3})",
       {},
       EditorError::editsBeyondThisVersion("clip.vorell-video.json")},
      {"vanished", std::nullopt, [](const Capture& c) { fs::remove(c.media); }, EditorError::sourceUnavailable()},
  };
  for (const Row& row : rows) {
    Capture capture;
    if (row.sidecar) writeFile(capture.sidecar, *row.sidecar);
    // The files have to be held before afterHolding runs, as the renamed and vanished rows are
    // about a capture that changes once it is held.
    HeldCaptureFiles files(capture.media);
    if (row.afterHolding) row.afterHolding(capture);
    // Taken after the row's own changes, so that only what opening adds or removes would show.
    const auto before = capture.listing();
    const auto opened = VorellTest::TenSecondCuts::open(files);
    ASSERT_TRUE(std::holds_alternative<EditorError>(opened)) << row.name;
    EXPECT_EQ(std::get<EditorError>(opened), row.expected) << row.name;
    EXPECT_EQ(capture.listing(), before) << row.name << ": a failed opening writes nothing";
  }
}

TEST(HeldCutsProofTest, TwoRequestsShareOneDigest) {
  Capture capture;
  // Atomic because the hook runs on the proof's threads while the test reads it on its own.
  std::atomic<int> firstChunks = 0;
  HeldCuts::Hooks hooks;
  hooks.proof.afterChunk = [&](std::int64_t chunk) {
    if (chunk == 0) ++firstChunks;
  };
  const auto cuts = capture.open(hooks);
  ASSERT_TRUE(cuts);
  const auto before = capture.listing();
  int answers = 0;
  // Both requests are made before the event loop runs again, so the second arrives while the first
  // is unanswered and has to join its digest. Both callbacks must still be called.
  for (int request = 0; request < 2; ++request) {
    cuts->proveIfNeeded([&](std::optional<HeldCuts::Error> error) {
      EXPECT_EQ(textOf(error), "no error");
      ++answers;
    });
  }
  ASSERT_TRUE(VorellTest::eventually([&] { return answers == 2; }, 60000));
  EXPECT_TRUE(cuts->isProven());
  EXPECT_FALSE(cuts->isStillChecking());
  EXPECT_EQ(cuts->proofsStarted(), 1);
  EXPECT_EQ(firstChunks.load(), 1);
  EXPECT_EQ(capture.listing(), before) << "proving writes nothing";
}

TEST(HeldCutsProofTest, AProofCancelledFromOutsideIsTriedOnceMore) {
  Capture capture;
  std::shared_ptr<HeldCuts> cuts;
  std::atomic<int> cancelsLeft = 2;
  HeldCuts::Hooks hooks;
  // Returns a hook that cancels the proof the given number of times and then lets it pass. Calling
  // it also resets the shared counter, so each round starts afresh.
  const auto outsideCancel = [&](int times) {
    cancelsLeft = times;
    return [&](std::int64_t) {
      if (cancelsLeft.fetch_sub(1) > 0) {
        // From the proof's own thread, as someone other than the requester.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { cuts->cancelProofWork(); }, Qt::BlockingQueuedConnection);
      }
    };
  };
  // One reader over a clip of one chunk: each proof calls the hook once.
  hooks.proof.readers = 1;
  // Both rounds start two proofs. One cancel is absorbed by the second try; with two the retry is
  // cancelled as well, and the requester gets a cancellation rather than a third try.
  for (const int times : {1, 2}) {
    hooks.proof.afterChunk = outsideCancel(times);
    cuts = capture.open(hooks);
    ASSERT_TRUE(cuts);
    const auto error = waitFor([&](auto done) { cuts->proveIfNeeded(done); });
    if (times == 1) {
      EXPECT_EQ(textOf(error), "no error");
      EXPECT_TRUE(cuts->isProven());
    } else {
      ASSERT_TRUE(error);
      EXPECT_TRUE(HeldCuts::isCancellation(*error));
      EXPECT_FALSE(cuts->isProven());
    }
    EXPECT_EQ(cuts->proofsStarted(), 2);
  }
}

TEST(HeldCutsKeepingTest, ACutBeforeTheProofDoesNothingAndAfterItIsKept) {
  Capture capture;
  const auto cuts = capture.open();
  ASSERT_TRUE(cuts);
  // Before the proof a commit is dropped silently: no change on show, no file and no notice.
  cuts->commit(firstTwoSecondsCut);
  EXPECT_EQ(cuts->currentEdit(), VideoEdit::original());
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_TRUE(capture.notices.empty());

  EXPECT_EQ(textOf(waitFor([&](auto done) { cuts->proveIfNeeded(done); })), "no error");
  cuts->commit(firstTwoSecondsCut);
  EXPECT_EQ(cuts->currentEdit(), firstTwoSecondsCut);
  // Read from the disk afresh, then compared below with what the session believes it has kept.
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(firstTwoSecondsCut));
  EXPECT_EQ(cuts->keptReading(), VideoEditStore::Reading::read(firstTwoSecondsCut));
  EXPECT_FALSE(cuts->hasUnkeptChanges());

  // Putting every cut back removes the sidecar, which reads back as kept.
  cuts->undo();
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_FALSE(cuts->hasUnkeptChanges());
  EXPECT_EQ(cuts->keptReading(), VideoEditStore::Reading::noFile());
}

TEST(HeldCutsKeepingTest, ASidecarChangedBeforeAWriteGivesTheConflictAndLaterEditsAreHeld) {
  Capture capture;
  const auto cuts = inConflict(capture, secondFourCut, firstTwoSecondsCut);
  ASSERT_TRUE(cuts);
  EXPECT_EQ(cuts->currentEdit(), firstTwoSecondsCut);
  EXPECT_TRUE(cuts->readbackConflict());
  EXPECT_TRUE(cuts->hasUnkeptChanges());
  ASSERT_FALSE(capture.notices.empty());
  EXPECT_EQ(capture.notices.back().text, EditorError::inConflict().errorDescription());
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(secondFourCut));

  // Once in conflict, further cuts change what is on show but leave the other program's sidecar
  // alone, so neither version is lost before a review.
  const VideoEdit more{{{0, 2}, {6, 7}}, false};
  cuts->commit(more);
  EXPECT_EQ(cuts->currentEdit(), more);
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(secondFourCut)) << "held, not written";
  EXPECT_EQ(cuts->inspect().standing, Standing::inConflict);
  EXPECT_FALSE(cuts->heldThumbnail()) << "a cuts with unkept cuts offers no snapshot";
}

TEST(HeldCutsKeepingTest, AnUndoWhoseWriteIsRefusedLeavesTheSessionUnkept) {
  Capture capture;
  bool refuse = false;
  HeldCuts::Hooks hooks;
  std::shared_ptr<HeldCuts> cuts;
  // Stands in for the session's own write. It reaches the session through cuts, which is set by
  // the time the first commit calls it. The kept snapshot serves as the baseline the write is
  // checked against.
  hooks.writeCuts = [&](const VideoEdit& edit) -> std::optional<VideoEditStore::WriteFailure> {
    if (refuse) return VideoEditStore::Refusal::unreadable;
    const auto baseline = cuts->keptSnapshot();
    return VideoEditStore::write(edit, capture.media, &baseline);
  };
  cuts = ready(capture, hooks);
  ASSERT_TRUE(cuts);
  cuts->commit(firstTwoSecondsCut);
  ASSERT_FALSE(cuts->hasUnkeptChanges());
  refuse = true;
  cuts->undo();
  EXPECT_EQ(cuts->currentEdit(), VideoEdit::original());
  EXPECT_TRUE(cuts->hasUnkeptChanges()) << "what shows is not what is kept";
  // Writes are still refused here. The session counts as kept again because the edit on show
  // equals the one on disk, not because a write succeeded.
  cuts->redo();
  EXPECT_EQ(cuts->currentEdit(), firstTwoSecondsCut);
  EXPECT_FALSE(cuts->hasUnkeptChanges()) << "the disk holds the edit on show again";
}

TEST(HeldCutsKeepingTest, KeepAfterSavingRestartsAProvenUnsharedCapture) {
  Capture capture;
  const auto cuts = ready(capture);
  ASSERT_TRUE(cuts);
  cuts->commit(firstTwoSecondsCut);
  ASSERT_TRUE(fs::exists(capture.sidecar));
  // Read before the restart, which must raise it so that thumbnails made for the cut video are no
  // longer taken as matching.
  const auto generation = cuts->thumbnailGeneration();
  EXPECT_TRUE(cuts->keepAfterSaving());
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_EQ(cuts->currentEdit(), VideoEdit::original());
  EXPECT_TRUE(cuts->history().past.empty());
  EXPECT_GT(cuts->thumbnailGeneration(), generation);
}

// Starts a review and waits for its answer, which is either a new session or an error.
HeldCuts::Reviewed review(const std::shared_ptr<HeldCuts>& cuts, const HeldCuts::Inspection& inspection) {
  std::optional<HeldCuts::Reviewed> result;
  cuts->openRecoveryReview(inspection, [&](HeldCuts::Reviewed reviewed) { result = std::move(reviewed); });
  EXPECT_TRUE(VorellTest::eventually([&] { return result.has_value(); }, 60000));
  // The fallback after a timeout is the same error a stale inspection gives, so it is the check
  // above that tells the two apart.
  return result.value_or(EditorError::inConflict());
}

TEST(HeldCutsReviewTest, AStaleInspectionFails) {
  Capture capture;
  const auto cuts = inConflict(capture, secondFourCut, VideoEdit{{{0, 2}, {6, 7}}, false});
  ASSERT_TRUE(cuts);
  const auto inspection = cuts->inspect();
  ASSERT_EQ(inspection.standing, Standing::inConflict);
  // The held cuts change after the inspection was taken, so it no longer describes the session,
  // and the review is refused rather than built on old cuts.
  cuts->commit(VideoEdit{{{0, 2}, {6, 8}}, false});
  const auto reviewed = review(cuts, inspection);
  ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
  EXPECT_EQ(std::get<EditorError>(reviewed), EditorError::inConflict());
}

// The review opens a second session whose cuts join both copies: 4 to 5 from the disk and 0 to 2
// held give both. That is one undoable, unkept step beyond the disk's edit. If the disk already
// holds the union, there is nothing to add and nothing unkept.
TEST(HeldCutsReviewTest, TheReviewCarriesTheUnionAndAddsNoStepWhenTheDiskHoldsIt) {
  struct Row {
    const char* name;
    VideoEdit disk;
    VideoEdit held;
    std::size_t steps;
  };
  const VideoEdit both{{{0, 2}, {4, 5}}, false};
  const Row rows[] = {
      {"union", secondFourCut, firstTwoSecondsCut, 1},
      {"diskHoldsTheUnion", both, firstTwoSecondsCut, 0},
  };
  for (const Row& row : rows) {
    Capture capture;
    auto cuts = inConflict(capture, row.disk, row.held);
    ASSERT_TRUE(cuts);
    const auto inspection = cuts->inspect();
    ASSERT_EQ(inspection.standing, Standing::inConflict) << row.name;
    const auto reviewed = review(cuts, inspection);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<HeldCuts>>(reviewed)) << row.name;
    const auto& other = std::get<std::shared_ptr<HeldCuts>>(reviewed);
    EXPECT_EQ(other->currentEdit(), both) << row.name;
    EXPECT_EQ(other->history().past.size(), row.steps) << row.name;
    EXPECT_EQ(other->hasUnkeptChanges(), row.steps > 0) << row.name;
    EXPECT_TRUE(other->isReviewingRecovery()) << row.name;
    // The review remains valid only for the session it came from, so it is checked against that
    // one.
    EXPECT_TRUE(other->reviewStillFits(*cuts)) << row.name;
    EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(row.disk)) << "nothing written";
  }
}

TEST(HeldCutsReviewTest, CopiesThatTogetherCoverTheVideoLeaveNothing) {
  Capture capture;
  // Each copy alone leaves something to play, nine seconds of the disk's and one of the held; only
  // their union takes out all ten.
  const auto cuts = inConflict(capture, VideoEdit{{{2, 3}}, false}, VideoEdit{{{0, 2}, {3, 10}}, false});
  ASSERT_TRUE(cuts);
  // The held edit keeps only 2...3, which the disk's takes out: together nothing plays.
  const auto reviewed = review(cuts, cuts->inspect());
  ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
  EXPECT_EQ(std::get<EditorError>(reviewed).kind(), EditorError::Case::recoveryRefused);
}

// A changed stamp makes the earlier proof doubtful, so the media is read again before the review.
// Equal bytes let it go on; different bytes end it with mediaChanged.
TEST(HeldCutsReviewTest, AMediaFileWithANewStampIsProvenBehindANotice) {
  const std::string working = phrased("Vorell 還在檢查這段影片，檢查完才能剪輯。",
                                      "Vorell is still checking this video. It can be cut once that is done.");
  for (const bool sameBytes : {true, false}) {
    Capture capture;
    const auto cuts = inConflict(capture, secondFourCut, firstTwoSecondsCut);
    ASSERT_TRUE(cuts);
    if (sameBytes) {
      fs::last_write_time(capture.media, fs::last_write_time(capture.media) + std::chrono::seconds(5));
    } else {
      // Opening for reading as well keeps the content; writing alone would empty the file.
      // Replacing the last byte leaves the size as it was, so the difference lies in the content.
      // The block's end closes the file before the review reads it.
      std::fstream file(capture.media, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(-1, std::ios::end);
      file.put('\x55');
    }
    const auto reviewed = review(cuts, cuts->inspect());
    // The conflict has already left a notice of its own, so the wanted one is searched for among
    // all of them.
    const bool noticed = std::any_of(capture.notices.begin(), capture.notices.end(),
                                     [&](const EditorNotice& notice) { return notice.text == working; });
    EXPECT_TRUE(noticed) << sameBytes;

    if (sameBytes) {
      ASSERT_TRUE(std::holds_alternative<std::shared_ptr<HeldCuts>>(reviewed));
      EXPECT_EQ(std::get<std::shared_ptr<HeldCuts>>(reviewed)->currentEdit(), (VideoEdit{{{0, 2}, {4, 5}}, false}));
    } else {
      ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
      EXPECT_EQ(std::get<EditorError>(reviewed), EditorError::mediaChanged());
    }
  }
}

TEST(HeldCutsReviewTest, TheAssociationNoticeIsGivenOncePerPairOfPaths) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  // Held under the old name before the rename, which is how the session can still find the sidecar
  // that stayed behind as clip.vorell-video.json.
  HeldCaptureFiles files(capture.media);
  const auto moved = capture.folder / "moved.mp4";
  fs::rename(capture.media, moved);
  auto opened = VorellTest::TenSecondCuts::open(files);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<HeldCuts>>(opened));
  const auto cuts = std::get<std::shared_ptr<HeldCuts>>(opened);
  // The notice follows the interface language, and the quotation marks looked for below are those
  // of the English text. The override has to be in place before the text is asked for.
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  const auto text = cuts->associationNoticeText();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("“clip.vorell-video.json”"), std::string::npos) << *text;
  EXPECT_NE(text->find("“moved.vorell-video.json”"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Finder"), std::string::npos) << "the desktop's own words: " << *text;
  // The second request for the same pair of paths gives nothing.
  EXPECT_FALSE(cuts->associationNoticeText());

  // Found under its own name, a capture needs no notice.
  Capture home;
  writeFile(home.sidecar, cutsBytes(firstTwoSecondsCut));
  EXPECT_FALSE(home.open()->associationNoticeText());
}

TEST(HeldCutsReviewTest, ACaptureMovedToTheTrashGetsNoAssociationNotice) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  HeldCaptureFiles files(capture.media);
  // The Trash at the top of the capture's disk, as a file manager uses for a disk of its own.
  const auto trash = capture.folder / (".Trash-" + std::to_string(::getuid())) / "files";
  fs::create_directories(trash);
  fs::rename(capture.media, trash / capture.media.filename());
  auto opened = VorellTest::TenSecondCuts::open(files);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<HeldCuts>>(opened));
  const auto cuts = std::get<std::shared_ptr<HeldCuts>>(opened);
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  const auto text = cuts->associationNoticeText();
  // Its cuts wait where it was; restored, it finds them there.
  EXPECT_FALSE(text) << *text;
  EXPECT_EQ(cuts->mediaURL(), trash / capture.media.filename());
}

// Moved to another folder under its own name, a capture's cuts need no new name, only that
// folder: the notice names the folder, never the name the file already has as the one to give.
TEST(HeldCutsReviewTest, ACaptureMovedToAnotherFolderUnderItsNameIsToldTheFolder) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  HeldCaptureFiles files(capture.media);
  const auto elsewhere = capture.folder / "Elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(capture.media, elsewhere / capture.media.filename());

  for (const auto language : {InterfaceLanguage::english, InterfaceLanguage::german}) {
    InterfaceLanguageOverride chosen(language);
    // Opened anew for each language: a session gives its notice once, and the second language
    // would otherwise get none.
    auto opened = VorellTest::TenSecondCuts::open(files);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<HeldCuts>>(opened));
    const auto text = std::get<std::shared_ptr<HeldCuts>>(opened)->associationNoticeText();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("clip.vorell-video.json"), std::string::npos) << *text;
    EXPECT_NE(text->find("Elsewhere"), std::string::npos) << *text;
    EXPECT_EQ(text->find("name the copy"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Finder"), std::string::npos) << *text;
  }
}

// A snapshot is checked in two ways: isCurrent follows the session's edits, and validateSource
// looks at the files. Each can fail without the other being asked.
TEST(HeldCutsReviewTest, AHeldThumbnailFollowsTheSessionAndItsFiles) {
  Capture capture;
  const auto cuts = ready(capture);
  ASSERT_TRUE(cuts);
  cuts->commit(firstTwoSecondsCut);
  const auto snapshot = cuts->heldThumbnail();
  ASSERT_TRUE(snapshot);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(snapshot->key.rfind("video|", 0), 0u) << snapshot->key;
  EXPECT_TRUE(snapshot->isCurrent());
  EXPECT_TRUE(snapshot->validateSource());

  cuts->commit(VideoEdit{{{0, 2}, {6, 7}}, false});
  EXPECT_FALSE(snapshot->isCurrent()) << "any edit makes an earlier snapshot stale";
  const auto later = cuts->heldThumbnail();
  ASSERT_TRUE(later);
  EXPECT_NE(later->key, snapshot->key);
  // The session is not told of this write, so the change can be noticed only by comparing the
  // sidecar on disk with the one the snapshot was made from.
  writeFile(capture.sidecar, cutsBytes(secondFourCut));
  EXPECT_FALSE(later->validateSource()) << "the sidecar was rewritten by hand";
}

}  // namespace
