#include "VorellPlatform/Media/VideoSession.h"

#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/MediaAsset.h"
#include "VorellPlatform/Media/VideoThumbnail.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <variant>

using namespace Vorell;
using VorellPlatform::MediaAsset;
using VorellPlatform::VideoSession;
using VorellTest::SharedClip;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
using Standing = HeldCapture::Standing;
namespace fs = std::filesystem;

namespace {

const VideoEdit firstTwoSecondsCut{{{0, 2}}, false};
const VideoEdit secondFourCut{{{4, 5}}, false};

struct Capture {
  TemporaryFolder folder;
  fs::path media;
  fs::path sidecar;

  explicit Capture(SharedClip kind = SharedClip::plain) {
    media = fs::canonical(folder.path()) / "clip.mp4";
    sidecar = fs::canonical(folder.path()) / "clip.vorell-video.json";
    fs::copy_file(VorellTest::sharedClip(kind), media);
  }

  std::shared_ptr<VideoSession> open(VideoSession::Hooks hooks = {}) const {
    auto opened = VideoSession::open(HeldCaptureFiles(media), std::move(hooks));
    if (auto* error = std::get_if<EditorError>(&opened)) {
      ADD_FAILURE() << "the clip does not open: " << error->errorDescription();
      return nullptr;
    }
    auto session = std::get<std::shared_ptr<VideoSession>>(opened);
    session->onNotice = [this](const EditorNotice& notice) { notices.push_back(notice); };
    return session;
  }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    return names;
  }

  mutable std::vector<EditorNotice> notices;
};

std::string cutsBytes(const VideoEdit& edit) {
  return VideoEditStore::encode(edit).value();
}

// Waits on the event loop for an asynchronous operation's answer.
std::optional<VideoSession::Error> waitFor(const std::function<void(VideoSession::Done)>& start) {
  bool answered = false;
  std::optional<VideoSession::Error> result;
  start([&](std::optional<VideoSession::Error> error) {
    result = std::move(error);
    answered = true;
  });
  EXPECT_TRUE(VorellTest::eventually([&] { return answered; }, 120000));
  return result;
}

std::string textOf(const std::optional<VideoSession::Error>& error) {
  return error ? VideoSession::errorText(*error) : "no error";
}

// Opened, loaded and proven, as the workbench has it before the first cut.
std::shared_ptr<VideoSession> ready(const Capture& capture, VideoSession::Hooks hooks = {}) {
  auto session = capture.open(std::move(hooks));
  if (!session) return nullptr;
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->loadTracks(done); })), "no error");
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->proveIfNeeded(done); })), "no error");
  return session;
}

// A session in conflict: another program writes the disk's cuts just before the session writes
// the held ones, which stay unkept.
std::shared_ptr<VideoSession> inConflict(const Capture& capture, const VideoEdit& disk, const VideoEdit& held) {
  auto pending = std::make_shared<std::optional<VideoEdit>>(disk);
  VideoSession::Hooks hooks;
  hooks.beforeWrite = [pending, sidecar = capture.sidecar] {
    if (*pending) writeFile(sidecar, cutsBytes(**pending));
    pending->reset();
  };
  auto session = ready(capture, hooks);
  if (session) session->commit(held);
  return session;
}

TEST(VideoSessionOpeningTest, StartsFromWhatTheSidecarHolds) {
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
    const auto session = capture.open();
    ASSERT_TRUE(session) << row.name;
    EXPECT_EQ(session->currentEdit(), row.edit) << row.name;
    EXPECT_EQ(session->isFromLaterVersion(), row.fromLaterVersion) << row.name;
    EXPECT_EQ(session->history().past.size(), 0u) << row.name;
    // Only a sidecar of a later version needs no proof before an edit.
    EXPECT_EQ(session->isStillChecking(), !row.fromLaterVersion) << row.name;
    if (row.fromLaterVersion) {
      EXPECT_EQ(textOf(waitFor([&](auto done) { session->proveIfNeeded(done); })), "no error");
      EXPECT_EQ(session->proofsStarted(), 0);
    }
    if (!row.sidecar) EXPECT_EQ(session->keptReading(), VideoEditStore::Reading::noFile());
  }
}

TEST(VideoSessionOpeningTest, RefusesWhatItCannotAccountForAndWritesNothing) {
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
    HeldCaptureFiles files(capture.media);
    if (row.afterHolding) row.afterHolding(capture);
    const auto before = capture.listing();
    const auto opened = VideoSession::open(files);
    ASSERT_TRUE(std::holds_alternative<EditorError>(opened)) << row.name;
    EXPECT_EQ(std::get<EditorError>(opened), row.expected) << row.name;
    EXPECT_EQ(capture.listing(), before) << row.name << ": a failed opening writes nothing";
  }
}

TEST(VideoSessionLoadingTest, AVideoGoneAfterOpeningCountsAsChanged) {
  Capture capture;
  const auto session = capture.open();
  ASSERT_TRUE(session);
  fs::remove(capture.media);
  const auto error = waitFor([&](auto done) { session->loadTracks(done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(textOf(error), EditorError::mediaChanged().errorDescription());
}

TEST(VideoSessionLoadingTest, LoadsTheTracksAndTheirShape) {
  struct Row {
    SharedClip clip;
    double aspect;
    bool sound;
  };
  for (const Row& row :
       {Row{SharedClip::plain, 1.0, true}, Row{SharedClip::turned, 0.5, true}, Row{SharedClip::silent, 1.0, false}}) {
    Capture capture(row.clip);
    const auto session = capture.open();
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->hasPicture());
    EXPECT_EQ(textOf(waitFor([&](auto done) { session->loadTracks(done); })), "no error");
    EXPECT_TRUE(session->hasPicture());
    EXPECT_EQ(session->hasSound(), row.sound);
    EXPECT_NEAR(session->duration(), 10, 0.05);
    EXPECT_NEAR(session->frameTime(), 1.0 / 30, 1e-6);
    EXPECT_NEAR(session->aspect(), row.aspect, 1e-9);
  }
}

TEST(VideoSessionLoadingTest, SoundAloneIsNoVideo) {
  Capture capture(SharedClip::soundOnly);
  const auto session = capture.open();
  ASSERT_TRUE(session);
  const auto error = waitFor([&](auto done) { session->loadTracks(done); });
  ASSERT_TRUE(error);
  ASSERT_TRUE(std::holds_alternative<VideoSession::Failure>(*error)) << VideoSession::errorText(*error);
  EXPECT_EQ(std::get<VideoSession::Failure>(*error), VideoSession::Failure::notAVideo);
  EXPECT_FALSE(session->hasPicture());
}

TEST(VideoSessionLoadingTest, AFileChangedWhileLoadingIsRefusedAndNothingIsWritten) {
  Capture capture;
  VideoSession::Hooks hooks;
  hooks.whileLoading = [&] { std::ofstream(capture.media, std::ios::app) << "more"; };
  const auto session = capture.open(hooks);
  ASSERT_TRUE(session);
  const auto before = capture.listing();
  const auto error = waitFor([&](auto done) { session->loadTracks(done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(textOf(error), EditorError::mediaChanged().errorDescription());
  EXPECT_FALSE(session->hasPicture());
  EXPECT_EQ(capture.listing(), before);
}

TEST(VideoSessionProofTest, TwoRequestsShareOneDigest) {
  Capture capture;
  std::atomic<int> firstChunks = 0;
  VideoSession::Hooks hooks;
  hooks.proof.afterChunk = [&](std::int64_t chunk) {
    if (chunk == 0) ++firstChunks;
  };
  const auto session = capture.open(hooks);
  ASSERT_TRUE(session);
  const auto before = capture.listing();
  int answers = 0;
  for (int request = 0; request < 2; ++request) {
    session->proveIfNeeded([&](std::optional<VideoSession::Error> error) {
      EXPECT_EQ(textOf(error), "no error");
      ++answers;
    });
  }
  ASSERT_TRUE(VorellTest::eventually([&] { return answers == 2; }, 60000));
  EXPECT_TRUE(session->isProven());
  EXPECT_FALSE(session->isStillChecking());
  EXPECT_EQ(session->proofsStarted(), 1);
  EXPECT_EQ(firstChunks.load(), 1);
  EXPECT_EQ(capture.listing(), before) << "proving writes nothing";
}

TEST(VideoSessionProofTest, AProofCancelledFromOutsideIsTriedOnceMore) {
  Capture capture;
  std::shared_ptr<VideoSession> session;
  std::atomic<int> cancelsLeft = 2;
  VideoSession::Hooks hooks;
  const auto outsideCancel = [&](int times) {
    cancelsLeft = times;
    return [&](std::int64_t) {
      if (cancelsLeft.fetch_sub(1) > 0) {
        // From the proof's own thread, as someone other than the requester.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { session->cancelProofWork(); }, Qt::BlockingQueuedConnection);
      }
    };
  };
  // One reader over a clip of one chunk: each proof calls the hook once.
  hooks.proof.readers = 1;
  for (const int times : {1, 2}) {
    hooks.proof.afterChunk = outsideCancel(times);
    session = capture.open(hooks);
    ASSERT_TRUE(session);
    const auto error = waitFor([&](auto done) { session->proveIfNeeded(done); });
    if (times == 1) {
      EXPECT_EQ(textOf(error), "no error");
      EXPECT_TRUE(session->isProven());
    } else {
      ASSERT_TRUE(error);
      EXPECT_TRUE(VideoSession::isCancellation(*error));
      EXPECT_FALSE(session->isProven());
    }
    EXPECT_EQ(session->proofsStarted(), 2);
  }
}

TEST(VideoSessionKeepingTest, ACutBeforeTheProofDoesNothingAndAfterItIsKept) {
  Capture capture;
  const auto session = capture.open();
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);
  EXPECT_EQ(session->currentEdit(), VideoEdit::original());
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_TRUE(capture.notices.empty());

  EXPECT_EQ(textOf(waitFor([&](auto done) { session->proveIfNeeded(done); })), "no error");
  session->commit(firstTwoSecondsCut);
  EXPECT_EQ(session->currentEdit(), firstTwoSecondsCut);
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(firstTwoSecondsCut));
  EXPECT_EQ(session->keptReading(), VideoEditStore::Reading::read(firstTwoSecondsCut));
  EXPECT_FALSE(session->hasUnkeptChanges());

  // Putting every cut back removes the sidecar, which reads back as kept.
  session->undo();
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_FALSE(session->hasUnkeptChanges());
  EXPECT_EQ(session->keptReading(), VideoEditStore::Reading::noFile());
}

TEST(VideoSessionKeepingTest, ASidecarChangedBeforeAWriteGivesTheConflictAndLaterEditsAreHeld) {
  Capture capture;
  const auto session = inConflict(capture, secondFourCut, firstTwoSecondsCut);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->currentEdit(), firstTwoSecondsCut);
  EXPECT_TRUE(session->readbackConflict());
  EXPECT_TRUE(session->hasUnkeptChanges());
  ASSERT_FALSE(capture.notices.empty());
  EXPECT_EQ(capture.notices.back().text, EditorError::inConflict().errorDescription());
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(secondFourCut));

  const VideoEdit more{{{0, 2}, {6, 7}}, false};
  session->commit(more);
  EXPECT_EQ(session->currentEdit(), more);
  EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(secondFourCut)) << "held, not written";
  EXPECT_EQ(session->inspect().standing, Standing::inConflict);
  EXPECT_FALSE(session->heldThumbnail()) << "a session with unkept cuts offers no snapshot";
}

TEST(VideoSessionKeepingTest, AnUndoWhoseWriteIsRefusedLeavesTheSessionUnkept) {
  Capture capture;
  bool refuse = false;
  VideoSession::Hooks hooks;
  std::shared_ptr<VideoSession> session;
  hooks.writeCuts = [&](const VideoEdit& edit) -> std::optional<VideoEditStore::WriteFailure> {
    if (refuse) return VideoEditStore::Refusal::unreadable;
    const auto baseline = session->keptSnapshot();
    return VideoEditStore::write(edit, capture.media, &baseline);
  };
  session = ready(capture, hooks);
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);
  ASSERT_FALSE(session->hasUnkeptChanges());
  refuse = true;
  session->undo();
  EXPECT_EQ(session->currentEdit(), VideoEdit::original());
  EXPECT_TRUE(session->hasUnkeptChanges()) << "what shows is not what is kept";
  session->redo();
  EXPECT_EQ(session->currentEdit(), firstTwoSecondsCut);
  EXPECT_FALSE(session->hasUnkeptChanges()) << "the disk holds the edit on show again";
}

TEST(VideoSessionKeepingTest, KeepAfterSavingRestartsAProvenUnsharedCapture) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);
  ASSERT_TRUE(fs::exists(capture.sidecar));
  const auto generation = session->thumbnailGeneration();
  EXPECT_TRUE(session->keepAfterSaving());
  EXPECT_FALSE(fs::exists(capture.sidecar));
  EXPECT_EQ(session->currentEdit(), VideoEdit::original());
  EXPECT_TRUE(session->history().past.empty());
  EXPECT_GT(session->thumbnailGeneration(), generation);
}

VideoSession::Reviewed review(const std::shared_ptr<VideoSession>& session,
                              const VideoSession::Inspection& inspection) {
  std::optional<VideoSession::Reviewed> result;
  session->openRecoveryReview(inspection, [&](VideoSession::Reviewed reviewed) { result = std::move(reviewed); });
  EXPECT_TRUE(VorellTest::eventually([&] { return result.has_value(); }, 60000));
  return result.value_or(EditorError::inConflict());
}

TEST(VideoSessionReviewTest, AStaleInspectionFails) {
  Capture capture;
  const auto session = inConflict(capture, secondFourCut, VideoEdit{{{0, 2}, {6, 7}}, false});
  ASSERT_TRUE(session);
  const auto inspection = session->inspect();
  ASSERT_EQ(inspection.standing, Standing::inConflict);
  session->commit(VideoEdit{{{0, 2}, {6, 8}}, false});
  const auto reviewed = review(session, inspection);
  ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
  EXPECT_EQ(std::get<EditorError>(reviewed), EditorError::inConflict());
}

TEST(VideoSessionReviewTest, TheReviewCarriesTheUnionAndAddsNoStepWhenTheDiskHoldsIt) {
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
    auto session = inConflict(capture, row.disk, row.held);
    ASSERT_TRUE(session);
    const auto inspection = session->inspect();
    ASSERT_EQ(inspection.standing, Standing::inConflict) << row.name;
    const auto reviewed = review(session, inspection);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(reviewed)) << row.name;
    const auto& other = std::get<std::shared_ptr<VideoSession>>(reviewed);
    EXPECT_EQ(other->currentEdit(), both) << row.name;
    EXPECT_EQ(other->history().past.size(), row.steps) << row.name;
    EXPECT_EQ(other->hasUnkeptChanges(), row.steps > 0) << row.name;
    EXPECT_TRUE(other->isReviewingRecovery()) << row.name;
    EXPECT_TRUE(other->reviewStillFits(*session)) << row.name;
    EXPECT_EQ(VideoEditStore::read(capture.media), VideoEditStore::Reading::read(row.disk)) << "nothing written";
  }
}

TEST(VideoSessionReviewTest, CopiesThatTogetherCoverTheVideoLeaveNothing) {
  Capture capture;
  const auto session = inConflict(capture, VideoEdit{{{2, 3}}, false}, VideoEdit{{{0, 2}, {3, 10}}, false});
  ASSERT_TRUE(session);
  // The held edit keeps only 2...3, which the disk's takes out: together nothing plays.
  const auto reviewed = review(session, session->inspect());
  ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
  EXPECT_EQ(std::get<EditorError>(reviewed).kind(), EditorError::Case::recoveryRefused);
}

TEST(VideoSessionReviewTest, AMediaFileWithANewStampIsProvenBehindANotice) {
  const std::string working = phrased("Vorell 還在檢查這段影片，檢查完才能剪輯。",
                                      "Vorell is still checking this video. It can be cut once that is done.");
  for (const bool sameBytes : {true, false}) {
    Capture capture;
    const auto session = inConflict(capture, secondFourCut, firstTwoSecondsCut);
    ASSERT_TRUE(session);
    if (sameBytes) {
      fs::last_write_time(capture.media, fs::last_write_time(capture.media) + std::chrono::seconds(5));
    } else {
      std::fstream file(capture.media, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(-1, std::ios::end);
      file.put('\x55');
    }
    const auto reviewed = review(session, session->inspect());
    const bool noticed = std::any_of(capture.notices.begin(), capture.notices.end(),
                                     [&](const EditorNotice& notice) { return notice.text == working; });
    EXPECT_TRUE(noticed) << sameBytes;

    if (sameBytes) {
      ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(reviewed));
      EXPECT_EQ(std::get<std::shared_ptr<VideoSession>>(reviewed)->currentEdit(), (VideoEdit{{{0, 2}, {4, 5}}, false}));
    } else {
      ASSERT_TRUE(std::holds_alternative<EditorError>(reviewed));
      EXPECT_EQ(std::get<EditorError>(reviewed), EditorError::mediaChanged());
    }
  }
}

TEST(VideoSessionReviewTest, TheAssociationNoticeIsGivenOncePerPairOfPaths) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  HeldCaptureFiles files(capture.media);
  const auto moved = capture.folder / "moved.mp4";
  fs::rename(capture.media, moved);
  auto opened = VideoSession::open(files);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(opened));
  const auto session = std::get<std::shared_ptr<VideoSession>>(opened);
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  const auto text = session->associationNoticeText();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("“clip.vorell-video.json”"), std::string::npos) << *text;
  EXPECT_NE(text->find("“moved.vorell-video.json”"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Finder"), std::string::npos) << "the desktop's own words: " << *text;
  EXPECT_FALSE(session->associationNoticeText());

  // Found under its own name, a capture needs no notice.
  Capture home;
  writeFile(home.sidecar, cutsBytes(firstTwoSecondsCut));
  EXPECT_FALSE(home.open()->associationNoticeText());
}

TEST(VideoSessionReviewTest, ACaptureMovedToTheTrashGetsNoAssociationNotice) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  HeldCaptureFiles files(capture.media);
  // The Trash at the top of the capture's disk, as a file manager uses for a disk of its own.
  const auto trash = capture.folder / (".Trash-" + std::to_string(::getuid())) / "files";
  fs::create_directories(trash);
  fs::rename(capture.media, trash / capture.media.filename());
  auto opened = VideoSession::open(files);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(opened));
  const auto session = std::get<std::shared_ptr<VideoSession>>(opened);
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  const auto text = session->associationNoticeText();
  // Its cuts wait where it was; restored, it finds them there.
  EXPECT_FALSE(text) << *text;
  EXPECT_EQ(session->mediaURL(), trash / capture.media.filename());
}

// Moved to another folder under its own name, a capture's cuts need no new name, only that
// folder: the notice names the folder, never the name the file already has as the one to give.
TEST(VideoSessionReviewTest, ACaptureMovedToAnotherFolderUnderItsNameIsToldTheFolder) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  HeldCaptureFiles files(capture.media);
  const auto elsewhere = capture.folder / "Elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(capture.media, elsewhere / capture.media.filename());

  for (const auto language : {InterfaceLanguage::english, InterfaceLanguage::german}) {
    InterfaceLanguageOverride chosen(language);
    auto opened = VideoSession::open(files);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<VideoSession>>(opened));
    const auto text = std::get<std::shared_ptr<VideoSession>>(opened)->associationNoticeText();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("clip.vorell-video.json"), std::string::npos) << *text;
    EXPECT_NE(text->find("Elsewhere"), std::string::npos) << *text;
    EXPECT_EQ(text->find("name the copy"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Finder"), std::string::npos) << *text;
  }
}

TEST(VideoSessionReviewTest, AHeldThumbnailFollowsTheSessionAndItsFiles) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);
  const auto snapshot = session->heldThumbnail();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->key.rfind("video|", 0), 0u) << snapshot->key;
  EXPECT_TRUE(snapshot->isCurrent());
  EXPECT_TRUE(snapshot->validateSource());

  session->commit(VideoEdit{{{0, 2}, {6, 7}}, false});
  EXPECT_FALSE(snapshot->isCurrent()) << "any edit makes an earlier snapshot stale";
  const auto later = session->heldThumbnail();
  ASSERT_TRUE(later);
  EXPECT_NE(later->key, snapshot->key);
  writeFile(capture.sidecar, cutsBytes(secondFourCut));
  EXPECT_FALSE(later->validateSource()) << "the sidecar was rewritten by hand";
}

TEST(VideoSessionCompositionTest, PlaysTheCaptureFromWhereItIsNow) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  // Renamed in the file manager while on show, and something else put under the old name.
  fs::rename(capture.media, capture.folder / "moved.mp4");
  writeFile(capture.media, "not the capture");
  session->commit(firstTwoSecondsCut);

  const auto composition = session->composition();
  EXPECT_EQ(composition.source, capture.folder / "moved.mp4");
  VorellPlatform::FrameGenerator frames(composition, {});
  auto frame = frames.imageAt(0);
  ASSERT_TRUE(std::holds_alternative<QImage>(frame)) << "the moved capture does not play";
  EXPECT_EQ(VorellTest::frameShown(std::get<QImage>(frame)), 60) << "second 2's first frame";
}

TEST(VideoSessionExportTest, WritesTheEditedVideoAndRemovesItWhenTheSidecarChangedMeanwhile) {
  Capture capture;
  bool rewrite = false;
  VideoSession::Hooks hooks;
  hooks.afterWriting = [&] {
    if (rewrite) writeFile(capture.sidecar, cutsBytes(secondFourCut));
  };
  const auto session = ready(capture, hooks);
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);

  const auto written = capture.folder / "edited.mp4";
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->exportTo(written, done); })), "no error");
  auto opened = MediaAsset::open(written);
  ASSERT_TRUE(std::holds_alternative<MediaAsset>(opened));
  EXPECT_NEAR(std::get<MediaAsset>(opened).durationSeconds(), 8, 0.1);

  rewrite = true;
  const auto refused = capture.folder / "refused.mp4";
  const auto error = waitFor([&](auto done) { session->exportTo(refused, done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(textOf(error), EditorError::changedElsewhere().errorDescription());
  EXPECT_FALSE(fs::exists(refused));
}

TEST(VideoSessionExportTest, AnUncutVideoIsCopiedByteForByte) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  const auto written = capture.folder / "copy.mp4";
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->exportTo(written, done); })), "no error");
  EXPECT_EQ(VorellTest::readFile(written), VorellTest::readFile(capture.media));
}

TEST(VideoThumbnailTest, ShowsTheFirstFrameAsCut) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  const auto picture = VorellPlatform::VideoThumbnail::render(capture.media, 32, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::max(picture->width(), picture->height()), 64);
  EXPECT_EQ(picture->devicePixelRatio(), 2);
  EXPECT_EQ(VorellTest::frameShown(*picture), 60) << "second 2's first frame";

  fs::remove(capture.sidecar);
  const auto uncut = VorellPlatform::VideoThumbnail::render(capture.media, 32, 2);
  ASSERT_TRUE(uncut);
  EXPECT_EQ(VorellTest::frameShown(*uncut), 0);
}

TEST(VideoThumbnailTest, ASidecarRewrittenWhileTheFrameIsMadeGivesNoThumbnail) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  const auto picture = VorellPlatform::VideoThumbnail::render(
      capture.media, 32, 1, [&] { writeFile(capture.sidecar, cutsBytes(secondFourCut)); });
  EXPECT_FALSE(picture);
}

}  // namespace
