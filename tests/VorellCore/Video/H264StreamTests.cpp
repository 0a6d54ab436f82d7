/*
 * Checks the reading of H.264 data held as byte strings: parameter sets from a decoder
 * configuration record or from a start-code stream, the frame rate a sequence states, and the
 * splitting of length-prefixed packets. The constants below build one valid record, and the tests
 * cut or alter copies of it. Malformed input is expected to give no value rather than a partial
 * result.
 */
#include "VorellCore/Video/H264Stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Vorell::H264;

namespace {

// Takes the bytes as numbers because they contain zeros, which would end a string built from a
// plain literal.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) text.push_back(static_cast<char>(value));
  return text;
}

// The decoder configuration of a 1080p30 recording: High profile, one sequence whose timing
// says 30 frames a second (its ticks behind emulation-prevention bytes), one picture set.
const std::string sequence =
    bytes({0x67, 0x64, 0x00, 0x28, 0xac, 0xb4, 0x03, 0xc0, 0x11, 0x3f, 0x2e, 0x02, 0xd4, 0x04, 0x04,
           0x05, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x3c, 0x8f, 0x18, 0x32, 0xa0});
const std::string picture = bytes({0x68, 0xef, 0x3c, 0xb0});
// The low two bits of 0xff give a length size of 3 + 1 = 4, and the low five of 0xe1 give one
// sequence. 0x001e is its 30 bytes and 0x0004 the picture's 4, so a changed set needs its length
// changed too.
const std::string record = bytes({0x01, 0x64, 0x00, 0x28, 0xff, 0xe1, 0x00, 0x1e}) + sequence +
                           bytes({0x01, 0x00, 0x04}) + picture + bytes({0xfd, 0xf8, 0xf8, 0x00});

TEST(H264StreamTest, ReadsTheParameterSetsWhicheverWayTheyAreStored) {
  const std::string annexB = bytes({0, 0, 0, 1}) + sequence + bytes({0, 0, 1}) + picture;
  std::string otherPicture = record;
  // Four bytes follow the picture set, so the fifth from the end is its last byte; the lengths
  // still fit and only the content differs.
  otherPicture[otherPicture.size() - 5] ^= 0x10;

  const auto fromRecord = parameterSetsOf(record);
  const auto fromAnnexB = parameterSetsOf(annexB);

  ASSERT_TRUE(fromRecord && fromAnnexB);
  EXPECT_EQ(fromRecord->lengthSize, 4);
  EXPECT_EQ(fromRecord->sequences, std::vector<std::string>{sequence});
  EXPECT_EQ(fromRecord->pictures, std::vector<std::string>{picture});
  EXPECT_TRUE(fromRecord->sameSetsAs(*fromAnnexB));
  ASSERT_TRUE(parameterSetsOf(otherPicture));
  EXPECT_FALSE(parameterSetsOf(otherPicture)->sameSetsAs(*fromRecord));
  // The record has 49 bytes. The cuts leave nothing, stop before the sequence's length, stop
  // inside the sequence, and at 43 stop two bytes into the picture.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{6}, std::size_t{20}, record.size() - 6}) {
    EXPECT_FALSE(parameterSetsOf(record.substr(0, cut))) << "cut at " << cut;
  }
}

TEST(H264StreamTest, TellsTheFrameRateOnlyWhenTheSequenceStatesIt) {
  struct Row {
    const char* name;
    std::string unit;
    std::optional<FrameRate> rate;
  };
  // Without the 0x03 bytes the timing reads 1 unit per tick and a scale of 60, and a frame takes
  // two ticks: 60 / 2 = 30. Byte 25 is the scale's last, so 0x78 gives 120 / 2 = 60.
  std::string sixty = sequence;
  sixty[25] = 0x78;  // the time scale doubled
  const Row rows[] = {
      {"a recording's", sequence, FrameRate{30, 1}},
      {"twice the time scale", sixty, FrameRate{60, 1}},
      {"cut before its timing", sequence.substr(0, 18), std::nullopt},
      {"a picture set", picture, std::nullopt},
      {"empty", "", std::nullopt},
  };

  for (const Row& row : rows) EXPECT_EQ(frameRateOf(row.unit), row.rate) << row.name;
}

TEST(H264StreamTest, SplitsAPacketOnlyWhenItsLengthsFillItExactly) {
  struct Row {
    const char* name;
    std::string packet;
    int lengthSize;
    std::optional<std::vector<std::string>> units;
  };
  const Row rows[] = {
      {"two units", bytes({0, 0, 0, 2, 0x65, 0x88, 0, 0, 0, 1, 0x41}), 4,
       std::vector<std::string>{bytes({0x65, 0x88}), bytes({0x41})}},
      {"two-byte lengths", bytes({0, 1, 0x41}), 2, std::vector<std::string>{bytes({0x41})}},
      {"a length past the end", bytes({0, 0, 0, 3, 0x65, 0x88}), 4, std::nullopt},
      {"a length cut off", bytes({0, 0, 0, 1, 0x65, 0, 0}), 4, std::nullopt},
      {"an empty unit", bytes({0, 0, 0, 0, 0, 0, 0, 1, 0x41}), 4, std::nullopt},
      {"no length size", bytes({1, 0x41}), 0, std::nullopt},
  };

  for (const Row& row : rows) {
    const auto units = lengthPrefixedUnits(row.packet, row.lengthSize);
    ASSERT_EQ(units.has_value(), row.units.has_value()) << row.name;
    if (!units) continue;
    EXPECT_EQ(std::vector<std::string>(units->begin(), units->end()), *row.units) << row.name;
    // Going through start codes and back must return the same units, which ties the two ways of
    // splitting together.
    const auto annexB = toAnnexB(*units);
    const auto again = annexBUnits(annexB);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.end()), *row.units) << row.name;
  }
}

}  // namespace
