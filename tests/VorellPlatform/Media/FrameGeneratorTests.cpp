#include "VorellPlatform/Media/FrameGenerator.h"

#include "VorellPlatform/Media/MediaAsset.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <gtest/gtest.h>

#include <thread>
#include <variant>

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::FrameGenerator;
using VorellPlatform::MediaAsset;
using VorellTest::SharedClip;

namespace {

Composition generatorComposition(SharedClip kind, VideoEdit edit = VideoEdit::original()) {
  auto opened = MediaAsset::open(VorellTest::sharedClip(kind));
  if (!std::holds_alternative<MediaAsset>(opened)) {
    ADD_FAILURE() << "the clip does not open";
    return {};
  }
  return Composition::make(std::get<MediaAsset>(opened), edit);
}

// The frame a picture shows, or -1 with the failure's text in the test's output.
int shownFrame(FrameGenerator& frames, double seconds, bool turned = false) {
  const auto picture = frames.imageAt(seconds);
  if (auto* failure = std::get_if<MediaFailure>(&picture)) {
    ADD_FAILURE() << "no picture at " << seconds << ": " << failure->logText();
    return -1;
  }
  return VorellTest::frameShown(std::get<QImage>(picture), turned);
}

TEST(FrameGeneratorTest, WithoutToleranceGivesTheFrameOnShowAndDecodesFromItsKeyFrameOnly) {
  struct Row {
    double seconds;
    int frame;
    int decoded;
  };
  // Key frames each second; frame 219 begins at exactly 7.3 s.
  const Row cases[] = {
      {7.30, 219, 10}, {7.299, 218, 9}, {0, 0, 1},     {-1, 0, 1},
      {9.99, 299, 30}, {10, 299, 30},   {12, 299, 30}, {3.0, 90, 1},
  };
  for (const auto kind : {SharedClip::plain, SharedClip::reordered, SharedClip::fragmented}) {
    FrameGenerator frames(generatorComposition(kind), {});
    for (const Row& row : cases) {
      EXPECT_EQ(shownFrame(frames, row.seconds), row.frame) << row.seconds << " s of clip " << static_cast<int>(kind);
      // The counts hold for key frames exactly a second apart (the recorder adds some of its own),
      // and without B-frames, which are decoded ahead of the frames that show them.
      if (kind == SharedClip::plain) EXPECT_EQ(frames.lastDecodedCount(), row.decoded) << row.seconds;
    }
  }
}

TEST(FrameGeneratorTest, WithToleranceTakesAKeyFrameWithinItAsItIs) {
  FrameGenerator frames(generatorComposition(SharedClip::plain), {.toleranceBefore = 0.1, .toleranceAfter = 0.1});
  struct Row {
    double seconds;
    int frame;
    int decoded;
  };
  const Row cases[] = {
      {7.05, 210, 1},
      {6.95, 210, 1},
      // No key frame within 7.4...7.6: the exact frame.
      {7.5, 225, 16},
  };

  for (const Row& row : cases) {
    EXPECT_EQ(shownFrame(frames, row.seconds), row.frame) << row.seconds;
    EXPECT_EQ(frames.lastDecodedCount(), row.decoded) << row.seconds;
  }
}

TEST(FrameGeneratorTest, ShowsTheEditedVideoTurnedAndFitted) {
  VideoEdit edit;
  edit.cuts = {{2, 3}};
  FrameGenerator frames(generatorComposition(SharedClip::turned, edit), {.largest = QSize(16, 16)});

  const auto picture = frames.imageAt(2.0);

  ASSERT_TRUE(std::holds_alternative<QImage>(picture));
  // 64 × 32 shown turned is 32 × 64, which fits 16 × 16 as 8 × 16.
  EXPECT_EQ(std::get<QImage>(picture).size(), QSize(8, 16));
  FrameGenerator large(generatorComposition(SharedClip::turned, edit), {});
  EXPECT_EQ(shownFrame(large, 2.0, true), 90) << "the second after the cut begins at its first frame";
  EXPECT_EQ(shownFrame(large, 1.99, true), 59);
  // A tolerance never reaches into a cut: the key frame at 2 s of the recording is cut out.
  FrameGenerator tolerant(generatorComposition(SharedClip::turned, edit),
                          {.toleranceBefore = 0.5, .toleranceAfter = 0.5});
  EXPECT_EQ(shownFrame(tolerant, 1.9, true), 57);
}

TEST(FrameGeneratorTest, ACancelledGeneratorMakesNoMorePictures) {
  FrameGenerator frames(generatorComposition(SharedClip::plain), {});
  ASSERT_TRUE(std::holds_alternative<QImage>(frames.imageAt(1)));

  std::thread([&] { frames.cancel(); }).join();
  const auto picture = frames.imageAt(2);

  ASSERT_TRUE(std::holds_alternative<MediaFailure>(picture));
  EXPECT_EQ(std::get<MediaFailure>(picture).kind(), MediaFailure::Case::cancelled);
}

}  // namespace
