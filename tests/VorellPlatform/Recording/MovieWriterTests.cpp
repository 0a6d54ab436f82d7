/*
 * Records short takes with the movie writer, then opens the files and checks what a player would
 * find in them. Samples go through a timeline, which turns host time into movie time and leaves
 * out pauses, and on to the writer, which encodes them and writes fragments of about a second. A
 * test begins a writer, feeds it through a take, stops the take to learn the end time and passes
 * that to finish, or cancels. Disk failures are produced by replacing the writer's file calls, and
 * the finished file is read back for its tracks, pictures and sound.
 */
#include "VorellPlatform/Recording/MovieWriter.h"

#include "VorellCore/Recording/RecorderTimeline.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FragmentEnd.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::MovieFileCalls;
using VorellPlatform::MovieProbe;
using VorellPlatform::MovieWriter;
using VorellTest::TemporaryFolder;
using Kind = MovieProbe::Track::Kind;
using Status = RecorderTimeline::FrameStatus;
namespace fs = std::filesystem;

namespace {

// At 30 frames a second and 48,000 samples a second, one frame lasts as long as 1600 samples, the
// count used where sound is fed once per frame.
constexpr int frameWidth = 160, frameHeight = 120, framesPerSecond = 30;
constexpr double oneFrame = 1.0 / framesPerSecond;
constexpr int samplesPerPiece = 480;  // 10 ms of sound

// A microphone value is its channel count, and an empty one leaves that track out. No staging path
// is set here, so the file is written under its own name from the start unless a test sets one.
MovieWriter::Settings settingsFor(const fs::path& path, bool systemAudio, std::optional<int> microphone) {
  MovieWriter::Settings settings;
  settings.path = path;
  settings.size = PixelSize{frameWidth, frameHeight};
  settings.frameRate = framesPerSecond;
  settings.systemAudio = systemAudio;
  settings.microphoneChannels = microphone;
  return settings;
}

// Returns null after adding a failure, because the fatal assertions of GoogleTest work only in
// functions returning void. Callers therefore assert on the result before using it.
std::unique_ptr<MovieWriter> begun(MovieWriter::Settings settings) {
  auto result = MovieWriter::begin(std::move(settings));
  if (auto* error = std::get_if<RecordingError>(&result)) {
    ADD_FAILURE() << "the writer did not begin: " << error->errorDescription(InterfaceLanguage::english);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<MovieWriter>>(result));
}

// A file that does not open ends the whole test program, so callers use the result without
// checking it.
MovieProbe probed(const fs::path& path) {
  auto result = MovieProbe::open(path);
  if (auto* problem = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << path << " does not open as a movie: " << *problem;
    std::abort();
  }
  return std::move(std::get<MovieProbe>(result));
}

// A take fed as the recorder feeds one: samples by host time through the timeline, each
// waiting until the writer takes it, so that no sample is dropped for the test's speed.
class Take {
public:
  // The writer is held by reference and has to outlive the take.
  explicit Take(MovieWriter& writer) : writer_(writer), timeline_(writer) {}

  void frame(const QImage& frame, double host, Status status = Status::complete) {
    // The answer of the wait is not looked at: after twenty seconds the frame is offered even if
    // the writer is still busy.
    writer_.waitUntilReady(MovieTrack::screen, std::chrono::seconds(20));
    timeline_.screenSample(frame, status, host);
  }
  void sound(MovieTrack track, const std::vector<float>& samples, double host) {
    writer_.waitUntilReady(track, std::chrono::seconds(20));
    timeline_.soundSample(track, samples, host);
  }
  void pause(bool paused, double host) { timeline_.applyPause(paused, host); }
  // Gives the length of the movie in nanoseconds with pauses taken out, or nothing when no frame
  // was ever recorded.
  std::optional<std::int64_t> stop(double host) { return timeline_.finishRecording(host); }

private:
  MovieWriter& writer_;
  RecorderTimeline timeline_;
};

// Encoding shifts colours a little, so each channel may be off by up to 23. The three colours
// below differ from one another by at least 170 in some channel, so they cannot be mistaken for
// each other.
bool near(QRgb colour, QRgb wanted) {
  return std::abs(qRed(colour) - qRed(wanted)) < 24 && std::abs(qGreen(colour) - qGreen(wanted)) < 24 &&
         std::abs(qBlue(colour) - qBlue(wanted)) < 24;
}

std::string colourText(QRgb colour) {
  return std::to_string(qRed(colour)) + "," + std::to_string(qGreen(colour)) + "," + std::to_string(qBlue(colour));
}

const QRgb redColour = qRgb(220, 30, 30), greenColour = qRgb(30, 200, 30), blueColour = qRgb(30, 30, 220);

TEST(MovieWriterTest, FramesAndTwoTonesWithAPauseComeBackInPlace) {
  TemporaryFolder folder;
  const auto path = folder / "take.mp4";
  auto writer = begun(settingsFor(path, true, 1));
  ASSERT_TRUE(writer);
  Take take(*writer);
  // Host times from 50 s: red frames and a 440 Hz tone for two seconds, a pause of one second
  // (green frames, dropped), then blue frames with an 880 Hz tone, and the microphone's
  // 1000 Hz tone after silence. Stop at 54: three seconds of movie.
  const double start = 50;
  int frameIndex = 0;
  // 400 pieces of 10 ms make the four seconds of host time.
  for (int piece = 0; piece < 400; ++piece) {
    const double host = start + piece * 0.01;
    // The pause changes before the samples of the same moment are fed. The frame at 52 s thus
    // already falls into the pause, and the one at 53 s is the first after it.
    if (piece == 200) take.pause(true, host);
    if (piece == 300) take.pause(false, host);
    // Feeds the frames due by this piece's time, so that pictures and sound arrive in step. Frame
    // 1 is due at 0.033 s and goes out with piece 4, at 0.04 s. The small tolerance keeps rounding
    // from pushing a frame into the next piece.
    while (start + frameIndex * oneFrame <= host + 1e-9) {
      const double at = start + frameIndex * oneFrame;
      const QRgb colour = at < start + 2 - 1e-9 ? redColour : at < start + 3 - 1e-9 ? greenColour : blueColour;
      take.frame(VorellTest::solidFrame(frameWidth, frameHeight, colour), at);
      ++frameIndex;
    }
    const bool after = piece >= 300;
    // The tone is computed from the running sample position, so its wave goes on smoothly from one
    // piece to the next.
    take.sound(MovieTrack::systemAudio,
               VorellTest::tone(after ? 880 : 440, piece * samplesPerPiece, samplesPerPiece, 2), host);
    take.sound(MovieTrack::microphone,
               after ? VorellTest::tone(1000, piece * samplesPerPiece, samplesPerPiece, 1)
                     : std::vector<float>(samplesPerPiece, 0.0f),
               host);
  }
  const auto end = take.stop(start + 4);
  ASSERT_TRUE(end);
  // Four seconds of host time less one second of pause.
  EXPECT_EQ(*end, 3'000'000'000);

  const auto outcome = writer->finish(*end);

  ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(outcome));
  auto probe = probed(path);
  const auto& tracks = probe.tracks();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].kind, Kind::video);
  EXPECT_EQ(tracks[0].codec, "h264");
  EXPECT_EQ(tracks[0].profile, "High");
  EXPECT_EQ(tracks[0].width, frameWidth);
  EXPECT_EQ(tracks[0].height, frameHeight);
  EXPECT_NEAR(tracks[0].endSeconds, 3.0, oneFrame);
  // Track 1 is the system sound in stereo, track 2 the microphone in mono.
  for (const auto& [index, channels] : {std::pair{1, 2}, std::pair{2, 1}}) {
    const auto& sound = tracks[static_cast<std::size_t>(index)];
    EXPECT_EQ(sound.kind, Kind::sound);
    EXPECT_EQ(sound.codec, "aac");
    EXPECT_EQ(sound.channels, channels);
    EXPECT_EQ(sound.sampleRate, 48'000);
    EXPECT_NEAR(sound.endSeconds, 3.0, oneFrame) << "track " << index;
  }
  const auto decoding = probe.decodeToEnd();
  EXPECT_EQ(decoding.errors, 0);
  EXPECT_EQ(decoding.stop, "");

  // With the pause cut out, movie time 2.5 s is host time 53.5 s, so the frame is blue. A green
  // one would mean that paused frames got in.
  const auto before = probe.frameAt(1.0), after = probe.frameAt(2.5);
  ASSERT_TRUE(before && after);
  EXPECT_TRUE(near(before->pixel(80, 60), redColour)) << colourText(before->pixel(80, 60));
  EXPECT_TRUE(near(after->pixel(80, 60), blueColour)) << colourText(after->pixel(80, 60));

  const auto system = [&](double from, double to) { return probe.soundBetween(1, from, to); };
  const auto microphone = [&](double from, double to) { return probe.soundBetween(2, from, to); };
  EXPECT_GT(VorellTest::toneShare(system(0.2, 1.8), 440), 0.8);
  EXPECT_LT(VorellTest::toneShare(system(0.2, 1.8), 880), 0.05);
  EXPECT_GT(VorellTest::toneShare(system(2.2, 2.9), 880), 0.8);
  EXPECT_LT(VorellTest::loudness(microphone(0.2, 1.8)), 0.01);
  EXPECT_GT(VorellTest::toneShare(microphone(2.2, 2.9), 1000), 0.8);
  // The change of tone sits where the pause was cut out, to within a few milliseconds.
  EXPECT_GT(VorellTest::toneShare(system(1.93, 1.99), 440), 0.6);
  // These windows end or begin 10 ms from the cut at two seconds, so a track shifted by much more
  // than that would bring the wrong tone into them.
  EXPECT_GT(VorellTest::toneShare(system(2.01, 2.07), 880), 0.6);
  // The microphone is silent up to the cut and sounds right after it, which shows that its track
  // lost the same second as the system sound.
  EXPECT_LT(VorellTest::loudness(microphone(1.93, 1.99)), 0.01);
  EXPECT_GT(VorellTest::loudness(microphone(2.01, 2.07)), 0.2);
}

TEST(MovieWriterTest, AStillScreenGetsAKeyFrameEverySecondAndLastsUntilStop) {
  TemporaryFolder folder;
  const auto path = folder / "still.mp4";
  auto writer = begun(settingsFor(path, false, std::nullopt));
  ASSERT_TRUE(writer);
  Take take(*writer);
  take.frame(VorellTest::solidFrame(frameWidth, frameHeight, redColour), 10);
  // Idle samples carry no picture, only the news that time has passed. Every later frame in the
  // file must therefore repeat the first one.
  for (int index = 1; index * oneFrame < 3.5; ++index) take.frame(QImage(), 10 + index * oneFrame, Status::idle);

  const auto outcome = writer->finish(take.stop(13.5).value_or(0));

  ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(outcome));
  auto probe = probed(path);
  ASSERT_EQ(probe.tracks().size(), 1u);
  const auto& video = probe.tracks()[0];
  EXPECT_NEAR(video.endSeconds, 3.5, oneFrame);
  // Key frames are due at 0, 1, 2 and 3 seconds. The stop at 3.5 s adds one more packet, which
  // makes the five counted below.
  ASSERT_EQ(video.keyFrameSeconds.size(), 4u);
  for (std::size_t second = 0; second < 4; ++second) {
    EXPECT_NEAR(video.keyFrameSeconds[second], static_cast<double>(second), oneFrame);
  }
  EXPECT_EQ(video.packets, 5) << "the first frame, once a second again, and at the end";
  const auto last = probe.frameAt(3.45);
  ASSERT_TRUE(last);
  EXPECT_TRUE(near(last->pixel(10, 10), redColour));
}

// A take cut off while the screen stands still keeps its picture up to the last key frame on
// disk: each fragment says how long its frame lasts.
TEST(MovieWriterTest, AStillScreenCutOffKeepsItsPictureUntilTheLastKeyFrameOnDisk) {
  TemporaryFolder folder;
  const auto path = folder / "still.mp4";
  auto writer = begun(settingsFor(path, false, std::nullopt));
  ASSERT_TRUE(writer);
  Take take(*writer);
  take.frame(VorellTest::solidFrame(frameWidth, frameHeight, redColour), 10);
  for (int index = 1; index * oneFrame < 3.5; ++index) take.frame(QImage(), 10 + index * oneFrame, Status::idle);
  // The fragment up to the key frame at three seconds is on disk once that frame is encoded:
  // the file as it stands then is what a kill would leave.
  const auto cut = folder / "cut.mp4";
  // Probes a copy, since the writer is still adding to the file itself. A copy that does not open
  // yet, or has no track, counts as zero frames, so the polling goes on.
  const auto framesOnDisk = [&] {
    fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
    auto opened = MovieProbe::open(cut);
    auto* probe = std::get_if<MovieProbe>(&opened);
    return probe && !probe->tracks().empty() ? probe->tracks()[0].frameSeconds.size() : 0;
  };
  // Three frames on disk are those at 0, 1 and 2 seconds. The writer works in the background, so
  // the test has to wait for them. The copy that met the condition is the one checked below.
  ASSERT_TRUE(VorellTest::eventually([&] { return framesOnDisk() == 3; }));
  // Cancelling discards the take, but the copy stays in the folder.
  writer->cancel();

  // The last frame on disk starts at two seconds; the end is at three only because its fragment
  // states how long it lasts.
  EXPECT_NEAR(VorellTest::lastFragmentEnd(cut).value_or(0), 3.0, oneFrame);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Until its first second is on disk a take lies under a hidden name, so that a crash then leaves
// nothing unplayable under a capture's name; then it takes its own, never another file's.
TEST(MovieWriterTest, ATakeKeepsItsHiddenNameUntilItsFirstFragmentIsOnDisk) {
  // The second round puts another file at the name while the take is still hidden.
  for (const bool nameTaken : {false, true}) {
    TemporaryFolder folder;
    const auto path = folder / "take.mp4";
    auto settings = settingsFor(path, false, std::nullopt);
    settings.stagingPath = folder / ".vorell-capture-abc123";
    // The settings are passed as a copy, so the staging path can still be read from them below.
    auto writer = begun(settings);
    ASSERT_TRUE(writer);
    Take take(*writer);
    // Frames 0 to 26 end before the first whole second. The second loop goes on with frame 27, at
    // 0.9 s.
    for (int index = 0; index * oneFrame < 0.9; ++index) {
      take.frame(VorellTest::solidFrame(frameWidth, frameHeight, index % 2 ? redColour : blueColour),
                 10 + index * oneFrame);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{".vorell-capture-abc123"}) << "before a whole second";
    // The file appears after the writer began and before the take would get its name, so a check
    // made only at the beginning would miss it.
    if (nameTaken) VorellTest::writeFile(path, "a file that came meanwhile");

    for (int index = 27; index * oneFrame < 2.5; ++index) {
      take.frame(VorellTest::solidFrame(frameWidth, frameHeight, index % 2 ? redColour : blueColour),
                 10 + index * oneFrame);
    }
    // The first fragment is written once the next key frame has been encoded.
    const bool named =
        !nameTaken && VorellTest::eventually([&] { return fs::exists(path) && !fs::exists(*settings.stagingPath); });
    const auto outcome = writer->finish(take.stop(12.5).value_or(0));

    ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(outcome));
    if (nameTaken) {
      // With its name taken, the take still completes, stays whole under the hidden name and
      // reports that path, and the other file keeps its content.
      EXPECT_EQ(writer->filePath(), *settings.stagingPath);
      EXPECT_EQ(VorellTest::readFile(path), "a file that came meanwhile");
      EXPECT_NEAR(probed(*settings.stagingPath).tracks()[0].endSeconds, 2.5, oneFrame);
    } else {
      EXPECT_TRUE(named);
      EXPECT_EQ(writer->filePath(), path);
      EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"take.mp4"});
      EXPECT_NEAR(probed(path).tracks()[0].endSeconds, 2.5, oneFrame);
    }
  }
}

// The options x264 writes into a movie it encoded, with a space after each.
std::string encoderOptionsIn(const fs::path& path) {
  // x264 stores its options as text in the video stream, closed by a zero byte. The space added at
  // the end lets the last option be found like the others, as "name=value " with nothing following
  // the value. A file without the text gives an empty string, so the searches in the test fail.
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto from = bytes.find("options: ");
  if (from == std::string::npos) return {};
  return bytes.substr(from, bytes.find('\0', from) - from) + " ";
}

TEST(MovieWriterTest, EverySpeedEncodesHighProfileWithItsOwnSettings) {
  struct Row {
    MovieFormat::EncoderSpeed speed;
    const char* entropyCoding;
  };
  // The two speeds are told apart by their entropy coding: CABAC for standard, the simpler CAVLC
  // for fast.
  const Row rows[] = {{MovieFormat::EncoderSpeed::standard, "cabac=1 "}, {MovieFormat::EncoderSpeed::fast, "cabac=0 "}};

  for (const Row& row : rows) {
    SCOPED_TRACE(VorellPlatform::EncoderTuning::at(row.speed).description());
    TemporaryFolder folder;
    const auto path = folder / "take.mp4";
    auto settings = settingsFor(path, false, std::nullopt);
    settings.tuning = VorellPlatform::EncoderTuning::at(row.speed);
    auto writer = begun(settings);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->tuning(), VorellPlatform::EncoderTuning::at(row.speed));
    Take take(*writer);
    // 45 frames make 1.5 seconds, so key frames fall at 0 and 1 second. Blue starts with frame 30,
    // at one second, and the frame looked up at 1.2 s must be blue.
    for (int index = 0; index < 45; ++index) {
      take.frame(VorellTest::solidFrame(frameWidth, frameHeight, index < 30 ? redColour : blueColour),
                 10 + index * oneFrame);
    }

    const auto outcome = writer->finish(take.stop(11.5).value_or(0));

    ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(outcome));
    auto probe = probed(path);
    EXPECT_EQ(probe.tracks()[0].profile, "High");
    EXPECT_EQ(probe.tracks()[0].keyFrameSeconds.size(), 2u);
    EXPECT_EQ(probe.decodeToEnd().errors, 0);
    const auto options = encoderOptionsIn(path);
    EXPECT_NE(options.find(row.entropyCoding), std::string::npos) << options;
    // The 8x8 transform belongs to High profile and not to Main, so both speeds have to keep it
    // on.
    EXPECT_NE(options.find(" 8x8dct=1 "), std::string::npos) << options;
    const auto late = probe.frameAt(1.2);
    ASSERT_TRUE(late);
    EXPECT_TRUE(near(late->pixel(80, 60), blueColour)) << colourText(late->pixel(80, 60));
  }
}

TEST(MovieWriterTest, StopBeforeAnyFrameLeavesNoFileAndSaysNothingWasRecorded) {
  TemporaryFolder folder;
  const auto path = folder / "empty.mp4";
  // Without a staging path the writer works at this very name, so the earlier file is expected to
  // be gone after the cancel as well.
  VorellTest::writeFile(path, "an earlier file at the name");
  auto writer = begun(settingsFor(path, true, std::nullopt));
  ASSERT_TRUE(writer);
  Take take(*writer);
  // Sound without a frame does not start a movie, so the stop below has no end time to give.
  take.sound(MovieTrack::systemAudio, VorellTest::tone(440, 0, samplesPerPiece, 2), 1);

  EXPECT_FALSE(take.stop(2).has_value());
  writer->cancel();
  EXPECT_FALSE(fs::exists(path));

  // The writer alone says so too when it never got a frame.
  auto alone = begun(settingsFor(path, false, std::nullopt));
  ASSERT_TRUE(alone);
  // An end time of one second does not help: without a frame, finish answers with an error and
  // leaves no file.
  const auto outcome = alone->finish(1'000'000'000);
  ASSERT_TRUE(std::holds_alternative<RecordingError>(outcome));
  EXPECT_EQ(std::get<RecordingError>(outcome), RecordingError::nothingRecorded());
  EXPECT_FALSE(fs::exists(path));
}

// A disk with room for a given number of bytes; writing beyond fails as a full disk does.
class DiskWithRoom : public MovieFileCalls {
public:
  explicit DiskWithRoom(std::int64_t room) : room_(room) {}
  // Room is measured by position in the file, not by bytes written in total, so going back to
  // rewrite an early part still works on a full disk. A write across the limit is cut short as the
  // system call would do it: with room for 4096 bytes, 1000 bytes at offset 4000 write 96, and the
  // next write at 4096 fails with ENOSPC.
  long pwrite(int descriptor, const void* buffer, std::size_t count, std::int64_t offset) const override {
    const auto allowed = std::max<std::int64_t>(0, room_ - offset);
    if (allowed == 0) {
      errno = ENOSPC;
      return -1;
    }
    return MovieFileCalls::pwrite(descriptor, buffer, std::min<std::size_t>(count, allowed), offset);
  }

private:
  std::int64_t room_;
};

// Frames of noise, so that every second of video is about as large as the bit rate says.
QImage noiseFrame(std::mt19937& random) {
  QImage frame(frameWidth, frameHeight, QImage::Format_RGB32);
  for (int y = 0; y < frameHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    // The RGB32 format wants the top byte set to 0xff, so only the lower 24 bits are random.
    for (int x = 0; x < frameWidth; ++x) line[x] = 0xff000000u | (random() & 0xffffffu);
  }
  return frame;
}

// Five seconds of noise frames and sound; the outcome, and the failures told on the way.
MovieWriter::Outcome writeFiveSeconds(const fs::path& path, const MovieFileCalls& calls,
                                      std::vector<std::string>& failures) {
  // The calls and the list of failures are held by address, so both have to outlive the writer,
  // which ends with this function.
  auto settings = settingsFor(path, true, std::nullopt);
  settings.calls = &calls;
  settings.onFailure = [&](const std::string& reason) { failures.push_back(reason); };
  auto writer = begun(std::move(settings));
  // The failure has been added already; this value only gives the caller an outcome.
  if (!writer) return RecordingError::nothingRecorded();
  Take take(*writer);
  // A fixed seed gives the same frames on every run, so the size of a whole take tells where a
  // smaller disk will fill up.
  std::mt19937 random(7);
  for (int index = 0; index < 5 * framesPerSecond; ++index) {
    const double host = index * oneFrame;
    take.frame(noiseFrame(random), host);
    take.sound(MovieTrack::systemAudio, VorellTest::tone(440, index * 1600, 1600, 2), host);
  }
  return writer->finish(take.stop(5).value_or(0));
}

TEST(MovieWriterTest, AFullDiskKeepsTheFileUpToItsLastWholeFragment) {
  TemporaryFolder folder;
  std::vector<std::string> failures;
  // An undisturbed take comes first, to learn its size. Three fifths of that is room for about
  // three of the five seconds, which is why between one and four seconds are expected to be kept.
  ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(
      writeFiveSeconds(folder / "whole.mp4", MovieFileCalls::system(), failures)));
  const auto wholeSize = static_cast<std::int64_t>(fs::file_size(folder / "whole.mp4"));
  const DiskWithRoom disk(wholeSize * 3 / 5);
  const auto path = folder / "cut.mp4";

  const auto outcome = writeFiveSeconds(path, disk, failures);

  ASSERT_TRUE(std::holds_alternative<RecordingCutShort>(outcome));
  const auto& cut = std::get<RecordingCutShort>(outcome);
  EXPECT_EQ(cut.reason, "No space left on device");
  // Both takes add to the same list, so a single entry also shows that the undisturbed one told no
  // failure.
  EXPECT_EQ(failures, std::vector<std::string>{"No space left on device"}) << "told once, as it happened";
  EXPECT_GE(cut.keptSeconds, 1.0);
  EXPECT_LT(cut.keptSeconds, 4.0);
  EXPECT_DOUBLE_EQ(cut.keptSeconds, std::round(cut.keptSeconds)) << "a fragment ends at a key frame each second";
  EXPECT_LE(static_cast<std::int64_t>(fs::file_size(path)), wholeSize * 3 / 5);
  auto probe = probed(path);
  const auto decoding = probe.decodeToEnd();
  EXPECT_EQ(decoding.errors, 0);
  EXPECT_EQ(decoding.stop, "");
  // The seconds reported as kept have to match what the file really plays.
  EXPECT_NEAR(probe.tracks()[0].endSeconds, cut.keptSeconds, oneFrame);
  EXPECT_GT(probe.tracks()[1].endSeconds, cut.keptSeconds - 0.1) << "the sound is kept as far as the video";
}

TEST(MovieWriterTest, AFullDiskBeforeTheFirstFragmentLeavesNoFile) {
  TemporaryFolder folder;
  const auto path = folder / "cut.mp4";
  std::vector<std::string> failures;
  const DiskWithRoom disk(4096);

  // 4096 bytes are too few for the first second of noise, so no fragment is ever whole and there
  // is nothing worth keeping. The outcome is then an error instead of a take cut short.
  const auto outcome = writeFiveSeconds(path, disk, failures);

  ASSERT_TRUE(std::holds_alternative<RecordingError>(outcome));
  EXPECT_EQ(std::get<RecordingError>(outcome), RecordingError::cannotWrite("No space left on device"));
  EXPECT_FALSE(fs::exists(path));

  // The file's index goes out with its first second, so a disk with no room at all is found
  // full there too.
  const DiskWithRoom noRoom(16);
  const auto none = writeFiveSeconds(path, noRoom, failures);
  ASSERT_TRUE(std::holds_alternative<RecordingError>(none));
  EXPECT_EQ(std::get<RecordingError>(none), RecordingError::cannotWrite("No space left on device"));
  EXPECT_FALSE(fs::exists(path));
}

// This process's threads and their niceness, from the kernel's list.
std::map<int, int> threadNiceness() {
  std::map<int, int> threads;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name's closing parenthesis; niceness is the 19th of the line.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    // Two characters are skipped from the last parenthesis on, so reading starts at field 3, and
    // the seventeenth read leaves field 19 here. The last parenthesis is searched for because a
    // thread's name may contain some itself.
    std::string field;
    for (int index = 3; index <= 19 && fields >> field; ++index) {}
    // Each entry in the task folder is named by its thread's number.
    threads[std::stoi(entry.path().filename().string())] = std::stoi(field);
  }
  return threads;
}

TEST(MovieWriterTest, TheWriterAndTheEncodersThreadsYieldToTheCallersAndEncodeSideBySide) {
  TemporaryFolder folder;
  // Threads that exist before the writer begins are noted, so that only those started for it are
  // judged below.
  const auto before = threadNiceness();
  // Linux keeps niceness for each thread, so the calling thread is looked up by its own number.
  const int ownNiceness = before.at(static_cast<int>(::gettid()));
  auto writer = begun(settingsFor(folder / "threads.mp4", false, std::nullopt));
  ASSERT_TRUE(writer);
  Take take(*writer);
  take.frame(VorellTest::solidFrame(frameWidth, frameHeight, redColour), 10);
  // A frame has to go in first and the writer be ready again, so that the threads are listed while
  // it is at work.
  ASSERT_TRUE(writer->waitUntilReady(MovieTrack::screen, std::chrono::seconds(20)));

  const auto after = threadNiceness();
  std::vector<int> started;
  for (const auto& [thread, niceness] : after) {
    if (before.contains(thread)) continue;
    started.push_back(thread);
    // Niceness ends at 19, so a test run that is itself started with a high niceness meets the cap
    // instead of the full sum.
    EXPECT_EQ(niceness, std::min(19, ownNiceness + MovieWriter::encodingNiceness)) << "thread " << thread;
  }
  EXPECT_EQ(after.at(static_cast<int>(::gettid())), ownNiceness) << "the caller keeps its priority";
  cpu_set_t cores;
  // Counts the cores this process may run on, which can be fewer than the machine has. With a
  // single one, no side-by-side encoding is expected.
  ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  // The writer's own thread, and slices on one thread for each core.
  if (CPU_COUNT(&cores) > 1) EXPECT_GE(started.size(), 3u);
  writer->cancel();
}

}  // namespace
