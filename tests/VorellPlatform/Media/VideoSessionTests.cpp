/*
 * Takes a video session through its life on real clips: open, load the tracks, prove, commit a
 * cut, then play or export. Errors arrive through callbacks, which the tests wait for and compare
 * by their text. Several tests change the capture or its sidecar at a chosen moment, often through
 * a hook the session calls midway, to check that the work is refused and leaves nothing behind.
 * The clips' coloured frames reveal which source frame a picture shows, so thumbnails and playback
 * can be checked against the cut.
 */
#include "VorellPlatform/Media/VideoSession.h"

#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/MediaAsset.h"
#include "VorellPlatform/Media/VideoThumbnail.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Video/CutsFolder.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

using namespace Vorell;
using VorellPlatform::MediaAsset;
using VorellPlatform::VideoSession;
using VorellTest::cutsBytes;
using VorellTest::SharedClip;
using VorellTest::textOf;
using VorellTest::waitFor;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Ranges are in seconds. Cutting 0 to 2 from a ten-second clip leaves 8 seconds, and the first
// picture left is frame 2 × 30 = 60.
const VideoEdit firstTwoSecondsCut{{{0, 2}}, false};
const VideoEdit secondFourCut{{{4, 5}}, false};

// Each test works on its own copy, because the shared clip is made once in a run and these tests
// rename, append to and delete their media.
struct Capture : VorellTest::CutsFolder {
  explicit Capture(SharedClip kind = SharedClip::plain) { fs::copy_file(VorellTest::sharedClip(kind), media); }

  std::shared_ptr<VideoSession> open(VideoSession::Hooks hooks = {}) const {
    auto opened = VideoSession::open(HeldCaptureFiles(media), std::move(hooks));
    if (auto* error = std::get_if<EditorError>(&opened)) {
      // Records the failure without ending the test, so the null that follows must be checked by
      // the caller.
      ADD_FAILURE() << "the clip does not open: " << error->errorDescription();
      return nullptr;
    }
    return std::get<std::shared_ptr<VideoSession>>(opened);
  }
};

// Opened, loaded and proven, as the workbench has it before the first cut.
std::shared_ptr<VideoSession> ready(const Capture& capture, VideoSession::Hooks hooks = {}) {
  // Loading comes before proving. A failed step is recorded but the session is still returned, so
  // a null result means only that opening failed.
  auto session = capture.open(std::move(hooks));
  if (!session) return nullptr;
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->loadTracks(done); })), "no error");
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->proveIfNeeded(done); })), "no error");
  return session;
}

TEST(VideoSessionLoadingTest, AVideoGoneAfterOpeningCountsAsChanged) {
  Capture capture;
  const auto session = capture.open();
  ASSERT_TRUE(session);
  // The file goes after a successful open, so it is loading that has to notice; it reports a
  // changed video, not a missing one.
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
  // The turned clip stores 64 × 32 pictures but is shown as 32 × 64, so its aspect is 0.5, not 2.
  // The square clips give 1.
  for (const Row& row :
       {Row{SharedClip::plain, 1.0, true}, Row{SharedClip::turned, 0.5, true}, Row{SharedClip::silent, 1.0, false}}) {
    Capture capture(row.clip);
    const auto session = capture.open();
    ASSERT_TRUE(session);
    // Opening alone does not reveal a picture; that is known only once the tracks are loaded.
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
  // The error can hold different types. Checking for Failure first keeps std::get from throwing,
  // and the text says what came instead.
  ASSERT_TRUE(std::holds_alternative<VideoSession::Failure>(*error)) << VideoSession::errorText(*error);
  EXPECT_EQ(std::get<VideoSession::Failure>(*error), VideoSession::Failure::notAVideo);
  EXPECT_FALSE(session->hasPicture());
}

TEST(VideoSessionLoadingTest, AFileChangedWhileLoadingIsRefusedAndNothingIsWritten) {
  Capture capture;
  VideoSession::Hooks hooks;
  // Appending changes the file in the middle of loading while its path stays the same, so a check
  // that the file exists would not catch it.
  hooks.whileLoading = [&] { std::ofstream(capture.media, std::ios::app) << "more"; };
  const auto session = capture.open(hooks);
  ASSERT_TRUE(session);
  const auto before = capture.listing();
  const auto error = waitFor([&](auto done) { session->loadTracks(done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(textOf(error), EditorError::mediaChanged().errorDescription());
  EXPECT_FALSE(session->hasPicture());
  // The listing was taken after opening, so equality shows that the refused load added no file to
  // the folder.
  EXPECT_EQ(capture.listing(), before);
}

TEST(VideoSessionCompositionTest, PlaysTheCaptureFromWhereItIsNow) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  // Renamed in the file manager while on show, and something else put under the old name.
  fs::rename(capture.media, capture.folder / "moved.mp4");
  writeFile(capture.media, "not the capture");
  // The cut is committed after the rename, so the session has to follow the file it opened and not
  // the name, which now belongs to other content.
  session->commit(firstTwoSecondsCut);

  const auto composition = session->composition();
  EXPECT_EQ(composition.source, capture.folder / "moved.mp4");
  VorellPlatform::FrameGenerator frames(composition, {});
  // Time 0 is counted in the edited video. With seconds 0 to 2 cut it falls on second 2 of the
  // source, which is frame 60.
  auto frame = frames.imageAt(0);
  ASSERT_TRUE(std::holds_alternative<QImage>(frame)) << "the moved capture does not play";
  EXPECT_EQ(VorellTest::frameShown(std::get<QImage>(frame)), 60) << "second 2's first frame";
}

TEST(VideoSessionExportTest, WritesTheEditedVideoAndRemovesItWhenTheSidecarChangedMeanwhile) {
  Capture capture;
  bool rewrite = false;
  VideoSession::Hooks hooks;
  hooks.afterWriting = [&] {
    // The flag is captured by reference, so one session can export undisturbed first and have its
    // sidecar rewritten during the second export.
    if (rewrite) writeFile(capture.sidecar, cutsBytes(secondFourCut));
  };
  const auto session = ready(capture, hooks);
  ASSERT_TRUE(session);
  session->commit(firstTwoSecondsCut);

  const auto written = capture.folder / "edited.mp4";
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->exportTo(written, done); })), "no error");
  auto opened = MediaAsset::open(written);
  ASSERT_TRUE(std::holds_alternative<MediaAsset>(opened));
  // Ten seconds less the two cut leaves 8; the tolerance allows for sound and picture not ending
  // at exactly the same moment.
  EXPECT_NEAR(std::get<MediaAsset>(opened).durationSeconds(), 8, 0.1);

  rewrite = true;
  const auto refused = capture.folder / "refused.mp4";
  const auto error = waitFor([&](auto done) { session->exportTo(refused, done); });
  ASSERT_TRUE(error);
  EXPECT_EQ(textOf(error), EditorError::changedElsewhere().errorDescription());
  // The hook runs after the movie is written, so the refusal must also take away the finished
  // output.
  EXPECT_FALSE(fs::exists(refused));
}

TEST(VideoSessionExportTest, AnUncutVideoIsCopiedByteForByte) {
  Capture capture;
  const auto session = ready(capture);
  ASSERT_TRUE(session);
  const auto written = capture.folder / "copy.mp4";
  EXPECT_EQ(textOf(waitFor([&](auto done) { session->exportTo(written, done); })), "no error");
  // No cut was committed, so the export must equal the capture in every byte, which encoding it
  // anew would not give.
  EXPECT_EQ(VorellTest::readFile(written), VorellTest::readFile(capture.media));
}

TEST(VideoThumbnailTest, ShowsTheFirstFrameAsCut) {
  Capture capture;
  writeFile(capture.sidecar, cutsBytes(firstTwoSecondsCut));
  const auto picture = VorellPlatform::VideoThumbnail::render(capture.media, 32, 2);
  ASSERT_TRUE(picture);
  // A side of 32 at a pixel ratio of 2 makes 64 real pixels along the longer edge.
  EXPECT_EQ(std::max(picture->width(), picture->height()), 64);
  EXPECT_EQ(picture->devicePixelRatio(), 2);
  EXPECT_EQ(VorellTest::frameShown(*picture), 60) << "second 2's first frame";

  // Without the sidecar the same call shows frame 0, so the cut is read from disk at each
  // rendering and not remembered.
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
