/*
 * Exports edited clips to a new file and examines what was written. Most tests turn a shared clip
 * and its cuts into a composition, run the export while collecting its progress, and then probe
 * the result for tracks, packet counts, decoding errors and the frames it shows. Since each frame
 * of the clips can be told from its colours, a join is checked by the numbers of the frames on
 * both sides of it. The expected count of copied pictures tells whether packets were carried over
 * or encoded again. The remaining tests cover damaged input, cancelling and a destination that
 * already exists.
 */
#include "VorellPlatform/Media/MovieExport.h"

#include "VorellPlatform/Media/MediaAsset.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::MediaAsset;
using VorellPlatform::MovieExport;
using VorellPlatform::MovieProbe;
using VorellTest::SharedClip;
using VorellTest::TemporaryFolder;
using Kind = MovieProbe::Track::Kind;
namespace fs = std::filesystem;

namespace {

// The length of one frame at the clips' 30 a second. It serves both as a tolerance for where a
// picture track ends and as a step for looking just before a join.
constexpr double exportFrameSeconds = 1.0 / 30;

// The stretches are what is taken out, in seconds of the source: {{2, 3}} on a ten-second clip
// leaves nine seconds. With no stretches and `removesSound` set, only the sound goes.
VideoEdit cutting(std::vector<VideoEdit::Stretch> cuts, bool removesSound = false) {
  return VideoEdit{std::move(cuts), removesSound};
}

// A clip that does not open is recorded as a failure and gives an empty composition; the calling
// test still runs on with it.
Composition compositionOf(const fs::path& path, const VideoEdit& edit) {
  auto opened = MediaAsset::open(path);
  if (!std::holds_alternative<MediaAsset>(opened)) {
    ADD_FAILURE() << path << " does not open: " << std::get<MediaFailure>(opened).logText();
    return {};
  }
  return Composition::make(std::get<MediaAsset>(opened), edit);
}

// How a run ended, with the shares it reported on the way, in the order they came.
struct Exported {
  MovieExport::Outcome outcome;
  std::vector<double> progress;
};

Exported exported(const Composition& composition, const fs::path& destination, bool joinsRecordings = true) {
  // The outcome needs some value before the run; `run()` replaces it.
  Exported result{MediaFailure::cancelled(), {}};
  MovieExport::Settings settings;
  settings.composition = composition;
  settings.destination = destination;
  settings.joinsRecordings = joinsRecordings;
  settings.onProgress = [&](double share) { result.progress.push_back(share); };
  MovieExport movie(settings);
  result.outcome = movie.run();
  return result;
}

// Ends the whole test process when the file does not open, since there is no probe to give back
// and the callers use the result without a check.
MovieProbe exportProbe(const fs::path& path) {
  auto opened = MovieProbe::open(path);
  if (auto* problem = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << path << " does not open as a movie: " << *problem;
    std::abort();
  }
  return std::move(std::get<MovieProbe>(opened));
}

// Checks the way of writing, the number of packets carried over and the progress. A copied count
// of 0 goes with pictures that were all encoded, but also with the two ways of writing that copy
// without joining. The assertion inside leaves only this function, so the calling test goes on
// after it.
void expectWritten(const Exported& result, Composition::Writing writing, std::int64_t copiedPictures = 0) {
  if (auto* failure = std::get_if<MediaFailure>(&result.outcome)) {
    ADD_FAILURE() << "the export failed: " << failure->logText();
    return;
  }
  EXPECT_EQ(std::get<MovieExport::Written>(result.outcome).writing, writing);
  EXPECT_EQ(std::get<MovieExport::Written>(result.outcome).copiedPictures, copiedPictures);
  // `back()` below must not be called on an empty list.
  ASSERT_FALSE(result.progress.empty());
  // Equal neighbours are allowed, a step back is not, and the last share has to be exactly 1.
  EXPECT_TRUE(std::is_sorted(result.progress.begin(), result.progress.end()));
  EXPECT_EQ(result.progress.back(), 1.0);
}

TEST(MovieExportTest, AnEditThatChangesNothingCopiesTheOriginalByteForByte) {
  TemporaryFolder folder;
  const auto& original = VorellTest::sharedClip(SharedClip::twoTracks);

  const auto result = exported(compositionOf(original, VideoEdit::original()), folder / "movie.mp4");

  expectWritten(result, Composition::Writing::copy);
  EXPECT_EQ(VorellTest::readFile(folder / "movie.mp4"), VorellTest::readFile(original));
}

TEST(MovieExportTest, LeavingTheSoundOutKeepsThePicturesPacketsTheirLengthAndTheirTurn) {
  TemporaryFolder folder;
  const auto& original = VorellTest::sharedClip(SharedClip::turned);

  const auto result = exported(compositionOf(original, cutting({}, true)), folder / "movie.mp4");

  expectWritten(result, Composition::Writing::pictureOnly);
  auto source = exportProbe(original);
  auto copy = exportProbe(folder / "movie.mp4");
  ASSERT_EQ(copy.tracks().size(), 1u);
  const auto& picture = copy.tracks()[0];
  // The source also has sound, so its picture is looked up by kind; the copy has just been shown
  // to have a single track.
  const auto& sourcePicture = source.tracks()[*source.trackOf(Kind::video)];
  EXPECT_EQ(picture.kind, Kind::video);
  EXPECT_EQ(picture.packets, sourcePicture.packets);
  // The same digest over the same number of packets shows that the picture was carried over and
  // not encoded again.
  EXPECT_EQ(picture.packetDigest, sourcePicture.packetDigest);
  EXPECT_NEAR(picture.endSeconds, sourcePicture.endSeconds, 1e-3);
  // Asserted first, because two missing matrices would compare as equal in the next check.
  ASSERT_TRUE(picture.displayMatrix);
  EXPECT_EQ(picture.displayMatrix, sourcePicture.displayMatrix);
}

TEST(MovieExportTest, ACutIsFrameExactAndItsSoundJoinsToTheSample) {
  // Encoded again, or (the recorder's stream, both stretches starting on a key frame) copied.
  for (const auto& [kind, copied] :
       {std::pair{SharedClip::twoTracks, 0}, std::pair{SharedClip::twoTracksLikeRecording, 270}}) {
    SCOPED_TRACE(copied);
    TemporaryFolder folder;
    const auto& original = VorellTest::sharedClip(kind);

    // Taking out 2…3 s leaves 9 s, which is 270 frames: 0 to 59 and 90 to 299. Both stretches
    // begin on a key frame, at 0 and at 3 s, so for the recorder's stream all 270 can be copied.
    const auto result = exported(compositionOf(original, cutting({{2, 3}})), folder / "movie.mp4");

    expectWritten(result, Composition::Writing::encoded, copied);
    auto movie = exportProbe(folder / "movie.mp4");
    ASSERT_EQ(movie.tracks().size(), 3u);
    const auto& picture = movie.tracks()[0];
    EXPECT_EQ(picture.codec, "h264");
    EXPECT_EQ(picture.profile, "High");
    EXPECT_NEAR(picture.endSeconds, 9, exportFrameSeconds);
    EXPECT_EQ(picture.packets, 270);
    EXPECT_EQ(movie.tracks()[1].channels, 2);
    EXPECT_EQ(movie.tracks()[2].channels, 1);
    for (const std::size_t track : {1u, 2u}) EXPECT_NEAR(movie.tracks()[track].endSeconds, 9, 0.001);
    const auto decoding = movie.decodeToEnd();
    EXPECT_EQ(decoding.errors, 0);
    // Second 3's first frame shows at 2.0 s, and the frame before it is second 1's last.
    EXPECT_EQ(VorellTest::frameShown(movie.frameAt(2.0).value_or(QImage())), 90);
    // Half a frame before 2.0 s is 1.983 s, inside the frame that shows from 1.967 s. A missing
    // frame becomes a null image, which reads as -1 and fails the check without throwing.
    EXPECT_EQ(VorellTest::frameShown(movie.frameAt(2.0 - exportFrameSeconds / 2).value_or(QImage())), 59);
    EXPECT_EQ(VorellTest::frameShown(movie.frameAt(8.99).value_or(QImage())), 299);
    // A whole second of each tone holds whole cycles, so the tones run on across the cut as
    // though nothing were cut; a sample lost, doubled or shifted shows as a click.
    for (const auto& [track, frequency] : {std::pair{1u, 440.0}, std::pair{2u, 1000.0}}) {
      // 0.2 s at 48,000 samples a second is 9,600 samples, half of them on each side of the join.
      const auto sound = movie.soundBetween(track, 1.9, 2.1);
      ASSERT_EQ(sound.size(), 9600u);
      double worst = 0;
      for (std::size_t index = 0; index < sound.size(); ++index) {
        worst = std::max(
            worst, static_cast<double>(std::abs(sound[index] - VorellTest::toneAt(frequency, 1.9 + index / 48'000.0))));
      }
      // A tenth of the tone's height of 0.5, which leaves room for what the sound encoder changes.
      // A shift by one sample moves the 1000 Hz tone by up to 0.5 × 2π × 1000 / 48,000 ≈ 0.065,
      // which is over the limit.
      EXPECT_LT(worst, 0.05) << frequency << " Hz";
    }
  }
}

TEST(MovieExportTest, CutsKeepTheTurnAndASilentVideoStaysSilent) {
  // Of the recorder's stream, half a second is encoded up to the key frame at 1 s, the rest copied.
  for (const auto& [kind, copied] :
       {std::pair{SharedClip::turned, 0}, std::pair{SharedClip::silent, 0},
        std::pair{SharedClip::turnedLikeRecording, 210}, std::pair{SharedClip::silentLikeRecording, 210}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TemporaryFolder folder;

    // Kept are 0.5…4 and 6…10 s, together 7.5 s or 225 frames. Frames 15 to 29 come before the
    // first key frame kept, which leaves 225 − 15 = 210 to copy; the second stretch starts on the
    // key frame at 6 s.
    const auto result =
        exported(compositionOf(VorellTest::sharedClip(kind), cutting({{0, 0.5}, {4, 6}})), folder / "movie.mp4");

    expectWritten(result, Composition::Writing::encoded, copied);
    auto movie = exportProbe(folder / "movie.mp4");
    auto source = exportProbe(VorellTest::sharedClip(kind));
    // Also what keeps the silent clips silent: an added sound track would change the count.
    ASSERT_EQ(movie.tracks().size(), source.tracks().size());
    EXPECT_NEAR(movie.tracks()[0].endSeconds, 7.5, exportFrameSeconds);
    EXPECT_EQ(movie.tracks()[0].displayMatrix, source.tracks()[0].displayMatrix);
    const bool turned = kind == SharedClip::turned || kind == SharedClip::turnedLikeRecording;
    // The second stretch begins at 3.5 s of the edit, so 3.6 s shows what the source shows at 6.1
    // s.
    EXPECT_EQ(VorellTest::frameShown(movie.frameAt(3.6).value_or(QImage()), turned),
              VorellTest::frameShown(source.frameAt(6.1).value_or(QImage()), turned));
    // The edit's first frame is the source's frame 15, at 0.5 s.
    if (!turned) EXPECT_EQ(VorellTest::frameShown(movie.frameAt(0.01).value_or(QImage())), 15);
    EXPECT_EQ(movie.decodeToEnd().errors, 0);
  }
}

TEST(MovieExportTest, ARecordingHasOnlyTheHeadsOfItsStretchesEncodedAndDecodesCleanly) {
  // Recorded with a key frame every second. Kept: 0.45…2.5, 3.2…5.95, 7.02…9.02 (its last frame
  // the key frame at 9 s alone) and 9.6…10, beginning at 0, 2.05, 4.8 and 6.8 s of the edit.
  struct Row {
    const char* name;
    SharedClip kind;
    // Those from a stretch's first frame up to the next key frame in it, or to its end if there is
    // none. The rest of the 218 kept frames are expected as copied.
    std::int64_t encodedPictures;
  };
  const Row rows[] = {
      // At the standard speed the encoder also begins a group where the picture changes much:
      // the key frames after the stretches' first frames are 30, 114 and 217. Frames 13…29,
      // 96…113, 210…216 and 270 are encoded, 288…299 after it without a key frame of their own.
      {"standard speed", SharedClip::fragmented, 17 + 18 + 7 + 1 + 12},
      // The fast speed starts groups only where it is told to, each second: 13…29, 96…119,
      // 210…239, 270 and 288…299.
      {"fast speed", SharedClip::fragmentedFast, 17 + 24 + 30 + 1 + 12},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TemporaryFolder folder;
    const auto& original = VorellTest::sharedClip(row.kind);

    const auto result = exported(compositionOf(original, cutting({{0, 0.45}, {2.5, 3.2}, {5.95, 7.02}, {9.02, 9.6}})),
                                 folder / "movie.mp4");

    // The stretches keep 218 frames, so 218 − 55 = 163 are copied at the standard speed and 218 −
    // 84 = 134 at the fast one.
    expectWritten(result, Composition::Writing::encoded, 218 - row.encodedPictures);
    auto movie = exportProbe(folder / "movie.mp4");
    ASSERT_EQ(movie.tracks().size(), 2u);
    EXPECT_EQ(movie.tracks()[0].profile, "High");
    // Frames 13…74, 96…178, 210…270 and 288…299. A stretch that begins within a frame keeps that
    // frame: 0.45 s is 13.5 frames in, so frame 13 comes first.
    EXPECT_EQ(movie.tracks()[0].packets, 62 + 83 + 61 + 12);
    EXPECT_NEAR(movie.tracks()[0].endSeconds, 7.2, exportFrameSeconds);
    EXPECT_EQ(movie.decodeToEnd().errors, 0);
    // A quarter of a frame before each join, the frame that ends what comes before it.
    const double before = exportFrameSeconds / 4;
    // Besides the joins between stretches, this looks where encoded pictures give way to copied
    // ones: 0.55 s shows the key frame 30, and 2.85 s shows frame 120, the first one copied of its
    // stretch at the fast speed. For example, 2.85 s lies 0.8 s into the stretch that begins at
    // 3.2 s, which is 4.0 s of the recording.
    const std::pair<double, int> shown[] = {
        {0, 13},     {0.55 - before, 29},  {0.55, 30},          {2.05 - before, 74}, {2.05, 96},
        {2.85, 120}, {2.85 - before, 119}, {4.8 - before, 178}, {4.8, 210},          {5.8, 240},
        {6.8, 288},  {6.8 - before, 270},  {7.2 - before, 299},
    };
    for (const auto& [at, frame] : shown) {
      EXPECT_EQ(VorellTest::frameShown(movie.frameAt(at).value_or(QImage())), frame) << "at " << at << " s";
    }
  }
}

TEST(MovieExportTest, OnlyTheRecordersOwnStreamIsJoined) {
  struct Row {
    const char* name;
    SharedClip kind;
    // The row that turns this off uses a recording that is joined in the test above, so there the
    // setting alone accounts for the missing copies.
    bool joinsRecordings;
  };
  const Row rows[] = {
      {"another encoder's settings", SharedClip::plain, true},
      {"B-frames", SharedClip::reordered, true},
      {"joining turned off", SharedClip::fragmented, false},
  };

  for (const Row& row : rows) {
    TemporaryFolder folder;

    const auto result = exported(compositionOf(VorellTest::sharedClip(row.kind), cutting({{2.5, 3.2}})),
                                 folder / "movie.mp4", row.joinsRecordings);

    SCOPED_TRACE(row.name);
    expectWritten(result, Composition::Writing::encoded, 0);
    auto movie = exportProbe(folder / "movie.mp4");
    // The cut takes out frames 75 to 95, which are 21 of 300; frame 96 then follows at 2.5 s.
    EXPECT_EQ(movie.tracks()[0].packets, 279);
    EXPECT_EQ(movie.decodeToEnd().errors, 0);
    EXPECT_EQ(VorellTest::frameShown(movie.frameAt(2.5).value_or(QImage())), 96);
  }
}

TEST(MovieExportTest, ADamagedPictureFailsTheExportOnlyWhereItIsKept) {
  // The key frame at 5 s of the recording is damaged.
  TemporaryFolder folder;
  const auto& original = VorellTest::sharedClip(SharedClip::plain);
  std::string bytes = VorellTest::readFile(original);
  const auto place = VorellTest::picturePacketAt(original, 5);
  // Without a packet of some size the loop below would damage nothing, and the test would prove
  // nothing.
  ASSERT_GT(place.size, 16);
  std::mt19937 random(9);
  // The bytes are overwritten in place, so the file keeps its length and its index still points to
  // the right packets.
  for (int at = 5; at < place.size; ++at)
    bytes[static_cast<std::size_t>(place.offset + at)] = static_cast<char>(random());
  const auto damaged = folder / "damaged.mp4";
  VorellTest::writeFile(damaged, bytes);
  struct Row {
    // In seconds of the recording, while the time in the failure's text is counted in the edit.
    std::vector<VideoEdit::Stretch> cuts;
    std::optional<std::string> failure;
  };
  // The second row cuts out the damaged key frame together with the frames up to 6 s that build on
  // it. The next kept frame is a key frame, so nothing damaged is needed.
  const Row cases[] = {
      // 5 s of the recording plays at 4 s of the edit.
      {{{2, 3}}, "The video is damaged at 0:04.0"},
      {{{4, 6}}, std::nullopt},
  };

  for (const Row& row : cases) {
    const auto destination = folder / "movie.mp4";
    const auto result = exported(compositionOf(damaged, cutting(row.cuts)), destination);

    if (row.failure) {
      ASSERT_TRUE(std::holds_alternative<MediaFailure>(result.outcome));
      EXPECT_EQ(std::get<MediaFailure>(result.outcome).text(InterfaceLanguage::english), *row.failure);
      EXPECT_FALSE(fs::exists(destination)) << "a failed export leaves nothing";
    } else {
      expectWritten(result, Composition::Writing::encoded);
      // The rows share one destination, and an export refuses a file that already exists.
      fs::remove(destination);
    }
  }
}

TEST(MovieExportTest, ACancelledExportLeavesNothingBehind) {
  // One edit for each way of writing: the whole copy, the picture's packets alone, and the encoded
  // cut.
  for (const auto& edit : {VideoEdit::original(), cutting({}, true), cutting({{2, 3}})}) {
    TemporaryFolder folder;
    MovieExport::Settings settings;
    settings.composition = compositionOf(VorellTest::sharedClip(SharedClip::plain), edit);
    settings.destination = folder / "movie.mp4";
    // The callback has to be set before the export exists, so it refers to this pointer, which is
    // filled in before `run()` can call it.
    MovieExport* running = nullptr;
    // Cancelled from the export's own thread as soon as anything was written.
    settings.onProgress = [&](double) { running->cancel(); };
    MovieExport movie(settings);
    running = &movie;

    const auto outcome = movie.run();

    ASSERT_TRUE(std::holds_alternative<MediaFailure>(outcome));
    EXPECT_EQ(std::get<MediaFailure>(outcome).kind(), MediaFailure::Case::cancelled);
    // Looks at the whole folder and not just at the destination, so a partial file left under
    // another name is found too.
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

// Uses an edit that changes nothing, so the refusal is checked on the plain copying of a file.
TEST(MovieExportTest, NeverWritesOverAFile) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "movie.mp4", "someone else's");

  const auto result =
      exported(compositionOf(VorellTest::sharedClip(SharedClip::plain), VideoEdit::original()), folder / "movie.mp4");

  ASSERT_TRUE(std::holds_alternative<MediaFailure>(result.outcome));
  EXPECT_EQ(std::get<MediaFailure>(result.outcome), MediaFailure::cannotWrite(EEXIST));
  EXPECT_EQ(VorellTest::readFile(folder / "movie.mp4"), "someone else's");
}

}  // namespace
