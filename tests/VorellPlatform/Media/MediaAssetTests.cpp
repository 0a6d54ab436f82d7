/*
 * Checks what opening a movie file gives: its length, picture and sound tracks, or the text of its
 * failure. The parameterised test takes one row of the table at a time: the row's function puts a
 * file in place, the file is opened, and the outcome is compared with the row. Most rows start
 * from a shared clip, copied as it is or with its bytes changed first; the others make something
 * that is no movie. A last test opens a clip with sound alone and shows that its missing picture
 * becomes a failure only when a frame is asked for.
 */
#include "VorellPlatform/Media/MediaAsset.h"

#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <variant>

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::FrameGenerator;
using VorellPlatform::MediaAsset;
using VorellTest::SharedClip;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

std::string clipBytes(const fs::path& path) {
  return VorellTest::readFile(path);
}

// What a file should open as: its facts, or the text of its failure.
struct Opening {
  const char* name;
  // Puts the file under test at the path it is given, before the opening; the "missing" row leaves
  // nothing there.
  std::function<void(const fs::path&)> make;
  // When this is set the test compares the text and returns, so the fields below count only for
  // rows that should open.
  std::optional<std::string> failure;
  double duration = 0;
  // As encoded, before any turn. An empty size, the default, means that no picture is expected.
  QSize stored;
  // As shown: the quarter-turned clip stores 64 × 32 and shows 32 × 64.
  QSizeF displayed;
  // One entry for each sound track, in the order of the file's tracks.
  std::vector<int> channels;
};

class MediaAssetTest : public ::testing::TestWithParam<Opening> {};

TEST_P(MediaAssetTest, OpensWithItsFactsOrFailsWithItsText) {
  TemporaryFolder folder;
  const auto path = folder / "capture.mp4";
  GetParam().make(path);

  const auto opened = MediaAsset::open(path);

  if (GetParam().failure) {
    ASSERT_TRUE(std::holds_alternative<MediaFailure>(opened));
    EXPECT_EQ(std::get<MediaFailure>(opened).text(InterfaceLanguage::english), *GetParam().failure);
    return;
  }
  // The message is evaluated only when the assertion fails, that is when the variant holds the
  // failure; reading the failure from an opened asset would throw.
  ASSERT_TRUE(std::holds_alternative<MediaAsset>(opened))
      << std::get<MediaFailure>(opened).text(InterfaceLanguage::english);
  const auto& asset = std::get<MediaAsset>(opened);
  EXPECT_NEAR(asset.durationSeconds(), GetParam().duration, 0.05);
  std::vector<int> channels;
  for (const auto& sound : asset.sounds()) {
    EXPECT_EQ(sound.sampleRate, 48'000);
    channels.push_back(sound.channels);
  }
  // Compares the number of tracks and their order at once: {2, 1} is a stereo track followed by a
  // mono one, and {} is a video without sound.
  EXPECT_EQ(channels, GetParam().channels);
  // Rows without a picture stop here, as the checks below read through the optional picture.
  if (GetParam().stored.isEmpty()) {
    EXPECT_FALSE(asset.picture());
    return;
  }
  ASSERT_TRUE(asset.picture());
  EXPECT_EQ(asset.picture()->size, GetParam().stored);
  EXPECT_DOUBLE_EQ(asset.picture()->frameRate, 30);
  EXPECT_EQ(asset.displayedSize(), GetParam().displayed);
}

void copyClip(SharedClip kind, const fs::path& path) {
  fs::copy_file(VorellTest::sharedClip(kind), path);
}

// The shared clip with its bytes changed by `change`.
std::function<void(const fs::path&)> changedClip(SharedClip kind, std::function<void(std::string&)> change) {
  // Captured by value, because the function is kept in the table and runs long after this call has
  // returned. The clip is also read only then, so building the table makes no clips.
  return [kind, change](const fs::path& path) {
    std::string bytes = clipBytes(VorellTest::sharedClip(kind));
    change(bytes);
    VorellTest::writeFile(path, bytes);
  };
}

const std::string damagedText = "The file is damaged or is not a video";

INSTANTIATE_TEST_SUITE_P(
    Clips, MediaAssetTest,
    ::testing::Values(
        Opening{"plain",
                [](const fs::path& path) { copyClip(SharedClip::plain, path); },
                std::nullopt,
                10,
                QSize(64, 64),
                QSizeF(64, 64),
                {2}},
        Opening{"twoSoundTracks",
                [](const fs::path& path) { copyClip(SharedClip::twoTracks, path); },
                std::nullopt,
                10,
                QSize(64, 64),
                QSizeF(64, 64),
                {2, 1}},
        Opening{"soundOnly",
                [](const fs::path& path) { copyClip(SharedClip::soundOnly, path); },
                std::nullopt,
                3,
                QSize(),
                QSizeF(),
                {2}},
        Opening{"turnedAQuarter",
                [](const fs::path& path) { copyClip(SharedClip::turned, path); },
                std::nullopt,
                10,
                QSize(64, 32),
                QSizeF(32, 64),
                {2, 1}},
        Opening{"silent",
                [](const fs::path& path) { copyClip(SharedClip::silent, path); },
                std::nullopt,
                10,
                QSize(64, 64),
                QSizeF(64, 64),
                {}},
        Opening{"fragmented",
                [](const fs::path& path) { copyClip(SharedClip::fragmented, path); },
                std::nullopt,
                10,
                QSize(64, 64),
                QSizeF(64, 64),
                {2}},
        // Cut off in the middle of its seventh second's fragment, as a copy stopped part way.
        Opening{"fragmentedCutOff",
                changedClip(SharedClip::fragmented,
                            [](std::string& bytes) {
                              // 6.5 s at 30 frames a second is frame 195. Cutting in the middle of
                              // its packet leaves frames 0 to 194 whole, which is the 6.5 s
                              // expected below.
                              const auto place =
                                  VorellTest::picturePacketAt(VorellTest::sharedClip(SharedClip::fragmented), 6.5);
                              bytes.resize(static_cast<std::size_t>(place.offset + place.size / 2));
                            }),
                std::nullopt,
                6.5,
                QSize(64, 64),
                QSizeF(64, 64),
                {2}},
        Opening{"empty", [](const fs::path& path) { VorellTest::writeFile(path, ""); }, damagedText},
        Opening{"randomBytes",
                [](const fs::path& path) {
                  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
                  std::mt19937 random(3);
                  std::string bytes(1 << 16, '\0');
                  for (char& byte : bytes) byte = static_cast<char>(random());
                  VorellTest::writeFile(path, bytes);
                },
                damagedText},
        // A plain movie keeps its index at the end, so its first half plays nothing.
        Opening{"truncated", changedClip(SharedClip::plain, [](std::string& bytes) { bytes.resize(bytes.size() / 2); }),
                damagedText},
        Opening{"firstPictureScrambled",
                changedClip(SharedClip::plain,
                            [](std::string& bytes) {
                              // The place is looked up in the shared clip, and holds for these
                              // bytes because they are still an unchanged copy of it.
                              const auto place =
                                  VorellTest::picturePacketAt(VorellTest::sharedClip(SharedClip::plain), 0);
                              std::mt19937 random(5);
                              // Only bytes inside the packet change, from its sixth on. The file's
                              // length and its index stay as they were, so the damage shows only
                              // to code that looks into the picture itself.
                              for (int at = 5; at < place.size; ++at) {
                                bytes[static_cast<std::size_t>(place.offset + at)] = static_cast<char>(random());
                              }
                            }),
                damagedText},
        Opening{"pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, damagedText},
        Opening{"folder", [](const fs::path& path) { fs::create_directory(path); }, damagedText},
        Opening{"missing", [](const fs::path&) {}, std::string(std::strerror(ENOENT))}),
    VorellTest::CaseName{});

// Opening succeeds here, unlike in the failing rows above; the failure comes from the generator,
// when it is asked for a picture at a time that lies within the sound.
TEST(MediaAssetTest, AVideoWithoutPictureGivesNoPicture) {
  const auto opened = MediaAsset::open(VorellTest::sharedClip(SharedClip::soundOnly));
  ASSERT_TRUE(std::holds_alternative<MediaAsset>(opened));

  FrameGenerator frames(Composition::make(std::get<MediaAsset>(opened), VideoEdit::original()), {});
  const auto picture = frames.imageAt(1);

  ASSERT_TRUE(std::holds_alternative<MediaFailure>(picture));
  EXPECT_EQ(std::get<MediaFailure>(picture).text(InterfaceLanguage::english), "There is no video in this file");
}

}  // namespace
