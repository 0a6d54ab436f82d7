/*
 * Checks the one-line description of a video file and the flag for long Ultra HD recordings. Facts
 * go in as a plain struct, so no file is opened. An unreadable file and one without video have
 * their own texts in place of the facts.
 */
#include "VorellCore/Developer/VideoFileDescription.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

TEST(VideoFileDescriptionTest, SaysWhatTheFileIs) {
  const VideoFileFacts facts{6.0, 640, 360, "avc1", 30, 1'234'567, "aac", 98'765};

  const auto description = VideoFileDescription::of(facts);

  EXPECT_EQ(description.text,
            "6.0 s long, 640x360, codec avc1, 30.00 frames a second, 1.2 Mbit/s for its pictures, sound aac, "
            "98765 bytes");
  EXPECT_FALSE(description.isLongUltraHD);
}

// The flag needs at least 3300 seconds, 3840 columns and 2160 rows together, and the bounds
// themselves count. It is decided before rounding: a width of 3839.6 is printed as 3840 but stays
// below the bound.
TEST(VideoFileDescriptionTest, LongUltraHDOnlyFromBothBounds) {
  struct Case {
    double seconds, width, height;
    bool flag;
    const char* printedSize;
  } cases[] = {
      {3300.0, 3840, 2160, true, "3840x2160"},    {3299.9, 3840, 2160, false, "3840x2160"},
      {3300.0, 3839, 2160, false, "3839x2160"},   {3300.0, 3840, 2159, false, "3840x2159"},
      {3300.0, 3839.6, 2160, false, "3840x2160"}, {7200.0, 7680, 4320, true, "7680x4320"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.seconds << " s " << each.width << "x" << each.height);

    const auto description =
        VideoFileDescription::of({each.seconds, each.width, each.height, "hvc1", 60, 4e7, "none", 1});

    EXPECT_EQ(description.isLongUltraHD, each.flag);
    EXPECT_NE(description.text.find(each.printedSize), std::string::npos) << description.text;
  }
}

// Codec names come from the file, so percent signs must appear as they are. Used as a printf
// format they would read arguments that were not passed.
TEST(VideoFileDescriptionTest, NamesFromTheFileAreNotFormats) {
  const auto description = VideoFileDescription::of({1, 2, 2, "%s%n", 1, 0, "%lld", 0});

  EXPECT_EQ(description.text,
            "1.0 s long, 2x2, codec %s%n, 1.00 frames a second, 0.0 Mbit/s for its pictures, "
            "sound %lld, 0 bytes");
}

TEST(VideoFileDescriptionTest, FailuresCarryNoFlag) {
  EXPECT_EQ(VideoFileDescription::unreadable("Invalid data").text, "it could not be read: Invalid data");
  EXPECT_FALSE(VideoFileDescription::unreadable("x").isLongUltraHD);
  EXPECT_EQ(VideoFileDescription::withoutVideo().text, "no video track in it");
}

}  // namespace
