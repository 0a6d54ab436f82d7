#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the export needs to read of an H.264 stream's bytes to join one stream's packets with
// another's: the parameter sets, the units of a packet and the frame rate a sequence states.
// The bytes come from files, so every reading checks its bounds and answers "none" when in doubt.
namespace Vorell::H264 {

enum class UnitType : int {
  slice = 1,
  instantRefresh = 5,
  supplement = 6,
  sequenceParameters = 7,
  pictureParameters = 8,
  delimiter = 9,
  filler = 12,
};

inline std::optional<UnitType> typeOf(std::string_view unit) {
  if (unit.empty()) return std::nullopt;
  return static_cast<UnitType>(static_cast<unsigned char>(unit.front()) & 0x1f);
}

// A decoder's configuration: its sequence and picture parameter sets, and how many bytes give the
// length of each unit in a packet (MPEG-4 files; Annex B bytes use start codes instead).
struct ParameterSets {
  int lengthSize = 4;
  std::vector<std::string> sequences;
  std::vector<std::string> pictures;

  // The same sets, whichever way they were stored.
  bool sameSetsAs(const ParameterSets& other) const {
    return sequences == other.sequences && pictures == other.pictures;
  }
};

// From an MPEG-4 decoder configuration record or from Annex B bytes (start codes); none when the
// bytes are neither or hold no sequence.
std::optional<ParameterSets> parameterSetsOf(std::string_view extradata);

// The units of a packet each prefixed by its length; none when the lengths do not fill it exactly.
std::optional<std::vector<std::string_view>> lengthPrefixedUnits(std::string_view packet, int lengthSize);
// The units of Annex B bytes.
std::vector<std::string_view> annexBUnits(std::string_view bytes);
// The units with four-byte start codes.
std::string toAnnexB(const std::vector<std::string_view>& units);

// Frames per second as a fraction.
struct FrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  bool operator==(const FrameRate&) const = default;
};

// The rate a sequence parameter set's timing gives (a frame is two ticks); none when it gives none
// or uses parts this reading does not follow.
std::optional<FrameRate> frameRateOf(std::string_view sequence);

}  // namespace Vorell::H264
