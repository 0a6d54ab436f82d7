/*
 * Makes a short test movie and checks it by decoding it again: gradient pictures, a steady tone,
 * repeatable output and the text that describes it. One six-second clip is made for the whole
 * suite and only read by its tests, each of which first asserts that making it succeeded. Other
 * tests write clips of their own, to cover replacing a file, leaving out the tone, a length below
 * one frame, and files that are no video.
 */
#include "VorellPlatform/Developer/SampleClip.h"
#include "VorellPlatform/Developer/VideoFileReading.h"
#include "VorellPlatform/Developer/VideoProbe.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <variant>
#include <vector>

using namespace VorellPlatform;
using VorellTest::TemporaryFolder;

namespace {

// Stays at zero frames with empty lists when the file cannot be opened, so the tests' own checks
// of the counts show the failure.
struct Decoded {
  int frames = 0;
  QSize size;
  std::vector<QImage> kept;  // frames 0 and the last
  std::vector<float> sound;
};

Decoded decode(const std::filesystem::path& path) {
  Decoded decoded;
  auto opened = MovieProbe::open(path);
  if (!std::holds_alternative<MovieProbe>(opened)) return decoded;
  auto& probe = std::get<MovieProbe>(opened);
  QImage last;
  probe.eachFrame([&](double, const QImage& picture) {
    // The count is raised after the comparison, so only frame 0 is kept here.
    if (decoded.frames++ == 0) decoded.kept.push_back(picture);
    last = picture;
    decoded.size = picture.size();
    return true;
  });
  // Added after the loop, because which frame is last is known only then. A movie of one frame
  // therefore keeps the same picture twice.
  decoded.kept.push_back(last);
  if (const auto sound = probe.trackOf(MovieProbe::Track::Kind::sound)) {
    decoded.sound = probe.soundBetween(*sound, 0, 6);
  }
  return decoded;
}

// Takes the wanted colours in the order blue, green, red. Video coding is lossy, so each channel
// may be off by up to 4.
void expectNear(const QImage& picture, int x, int y, int wantBlue, int wantGreen, int wantRed) {
  const QRgb pixel = picture.pixel(x, y);
  EXPECT_LE(std::abs(qBlue(pixel) - wantBlue), 4) << x << "," << y << " blue " << qBlue(pixel);
  EXPECT_LE(std::abs(qGreen(pixel) - wantGreen), 4) << x << "," << y << " green " << qGreen(pixel);
  EXPECT_LE(std::abs(qRed(pixel) - wantRed), 4) << x << "," << y << " red " << qRed(pixel);
}

class SampleClipTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder;
    // get() waits until the clip is finished. The result is stored instead of asserted, so that
    // each test can report the failure itself.
    failure_ = startSampleClip(*folder_ / "clip.mp4", true, 6).get();
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::filesystem::path clip() { return *folder_ / "clip.mp4"; }

  static inline TemporaryFolder* folder_ = nullptr;
  static inline std::optional<std::string> failure_;
};

TEST_F(SampleClipTest, DecodesToTheGradientFrames) {
  ASSERT_FALSE(failure_.has_value()) << *failure_;

  const auto decoded = decode(clip());

  // 6 seconds at 30 frames a second.
  EXPECT_EQ(decoded.frames, 180);
  EXPECT_EQ(decoded.size, QSize(640, 360));
  ASSERT_EQ(decoded.kept.size(), 2u);
  // Red and green grow with the position: 639 * 255 / 640 and 359 * 255 / 360 both round down to
  // 254, and the middle gives 127. Blue grows with time, from 60 in frame 0 to 60 + 190 * 179 /
  // 180 = 248 in frame 179.
  expectNear(decoded.kept[0], 0, 0, 60, 0, 0);
  expectNear(decoded.kept[0], 639, 359, 60, 254, 254);
  expectNear(decoded.kept[1], 320, 180, 248, 127, 127);
}

TEST_F(SampleClipTest, CarriesSixSecondsOfTheTone) {
  ASSERT_FALSE(failure_.has_value()) << *failure_;

  const auto sound = decode(clip()).sound;

  // 6 * 48000 is 288000 samples. One AAC frame of 1024 may be missing, which leaves at least
  // 286976.
  ASSERT_GE(sound.size(), 6u * 48'000 - 1024);
  // Away from the encoder's start and end.
  const std::size_t from = 48'000, to = 5 * 48'000;
  double squares = 0;
  int crossings = 0;
  for (std::size_t at = from; at < to; ++at) {
    squares += static_cast<double>(sound[at]) * sound[at];
    if ((sound[at - 1] < 0) != (sound[at] < 0)) ++crossings;
  }
  const double rms = std::sqrt(squares / static_cast<double>(to - from));
  // A sine of amplitude 0.2 has an RMS of 0.2 / sqrt(2), about 0.141; one percent either way is
  // accepted.
  EXPECT_NEAR(rms, 0.2 / std::sqrt(2.0), 0.01 * 0.2 / std::sqrt(2.0));
  // A sine changes sign twice in each period, so 880 crossings a second mean a tone of 440 Hz.
  EXPECT_NEAR(crossings / 4.0, 880, 2);
}

TEST_F(SampleClipTest, TwoMakesDecodeAlike) {
  ASSERT_FALSE(failure_.has_value()) << *failure_;
  const auto again = *folder_ / "again.mp4";

  // Calls the maker directly, while the shared clip came through startSampleClip, so this compares
  // the two ways as well as two runs.
  const auto failure = makeSampleClip(again, true, 6);

  ASSERT_FALSE(failure.has_value()) << *failure;
  const auto first = decode(clip());
  const auto second = decode(again);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.kept, second.kept);
  EXPECT_EQ(first.sound, second.sound);
}

TEST_F(SampleClipTest, IsDescribedForReports) {
  ASSERT_FALSE(failure_.has_value()) << *failure_;

  const auto description = describeVideoFile(clip());

  // rfind with position 0 looks only at the start of the text, so this asks whether the text
  // begins with these words. The bit rate after them depends on the encoder and is left unchecked.
  EXPECT_EQ(description.text.rfind("6.0 s long, 640x360, codec avc1, 30.00 frames a second, ", 0), 0u)
      << description.text;
  EXPECT_NE(description.text.find(" Mbit/s for its pictures, sound aac, " +
                                  std::to_string(std::filesystem::file_size(clip())) + " bytes"),
            std::string::npos)
      << description.text;
  EXPECT_FALSE(description.isLongUltraHD);
}

TEST_F(SampleClipTest, ProbedByMediaType) {
  ASSERT_FALSE(failure_.has_value()) << *failure_;

  auto opened = VideoProbe::open(clip());

  // The streamed text is evaluated only when the assertion fails, which is when the variant holds
  // the message.
  ASSERT_TRUE(std::holds_alternative<VideoProbe>(opened)) << std::get<std::string>(opened);
  auto& probe = std::get<VideoProbe>(opened);
  EXPECT_NEAR(probe.durationSeconds(), 6.0, 0.05);
  ASSERT_EQ(probe.tracks().size(), 2u);
  EXPECT_EQ(probe.tracks()[0].mediaType, "vide");
  EXPECT_EQ(probe.tracks()[0].naturalSize, QSize(640, 360));
  EXPECT_NEAR(probe.tracks()[0].endSeconds, 6.0, 0.05);
  EXPECT_EQ(probe.tracks()[1].mediaType, "soun");
  // Just before frame 90 is frame 89, never the one after.
  const auto frame = probe.frameAt(90.0 / 30 - 0.001);
  ASSERT_TRUE(frame.has_value());
  // Integer division makes 190 * 89 / 180 equal to 93, so the blue wanted for frame 89 is 153.
  EXPECT_LE(std::abs(qBlue(frame->pixel(320, 180)) - (60 + 190 * 89 / 180)), 2);
}

TEST(SampleClipMoreTest, ReplacesAnOldFileAndWithoutToneHasNoSound) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "clip.mp4", "an old file");
  VorellTest::writeFile(folder / "short.mp4", "an old file");

  const auto failure = makeSampleClip(folder / "clip.mp4", false, 1);
  // 1/31 second is less than one frame at 30 a second. That counts as no failure, yet no clip is
  // written and the old file is gone as well.
  const auto tooShort = makeSampleClip(folder / "short.mp4", true, 1.0 / 31);

  ASSERT_FALSE(failure.has_value()) << *failure;
  EXPECT_EQ(decode(folder / "clip.mp4").frames, 30);
  EXPECT_NE(describeVideoFile(folder / "clip.mp4").text.find("sound none"), std::string::npos);
  EXPECT_FALSE(tooShort.has_value());
  EXPECT_FALSE(std::filesystem::exists(folder / "short.mp4"));
}

TEST(VideoFileReadingTest, WhatIsNoVideoSaysWhy) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "not.mp4", "not a movie at all");

  const auto description = describeVideoFile(folder / "not.mp4");
  const auto missing = describeVideoFile(folder / "missing.mp4");

  // Damaged and missing files are described in words starting the same way, so a report can
  // include the text without handling errors separately.
  EXPECT_EQ(description.text.rfind("it could not be read: ", 0), 0u) << description.text;
  EXPECT_EQ(missing.text.rfind("it could not be read: ", 0), 0u) << missing.text;
  EXPECT_FALSE(description.isLongUltraHD);
}

}  // namespace
