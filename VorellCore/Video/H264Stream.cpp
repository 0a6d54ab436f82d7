/*
 * Takes H.264 data apart: parameter sets from a stream's extradata, units from packets, and a
 * frame rate from a sequence parameter set. Units come either after a length field or after Annex
 * B start codes, and toAnnexB writes the second form. The string_view units only point into the
 * input, which must outlive them. A damaged record or length-prefixed packet gives an absent
 * value, not a partial list.
 */
#include "VorellCore/Video/H264Stream.h"

#include <numeric>

namespace Vorell::H264 {

namespace {

// Reads bits of a unit's payload, the emulation-prevention bytes taken out; any read past the end
// spoils the reader, and every later read with it.
class BitReader {
public:
  explicit BitReader(std::string_view unit) {
    int zeros = 0;
    for (const char byte : unit) {
      const auto value = static_cast<unsigned char>(byte);
      // A 3 after two zeros is only stuffing: 0 0 3 1 stands for 0 0 1. The count restarts after
      // the dropped byte.
      if (zeros >= 2 && value == 3) {
        zeros = 0;
        continue;
      }
      zeros = value == 0 ? zeros + 1 : 0;
      bytes_.push_back(value);
    }
  }

  bool ok() const { return ok_; }

  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int index = 0; index < count; ++index) value = value << 1 | bit();
    return value;
  }

  std::uint32_t bit() {
    if (position_ >= bytes_.size() * 8) {
      ok_ = false;
      return 0;
    }
    const std::uint32_t value = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
    ++position_;
    return value;
  }

  // Exp-Golomb, unsigned.
  std::uint32_t number() {
    // Counts the zeros before the first 1, then reads as many bits again: 00101 has two zeros and
    // then the bits 01, so the result is 4 - 1 + 1 = 4. More than 31 zeros would not fit 32 bits
    // and spoil the reader.
    int zeros = 0;
    while (ok_ && bit() == 0) {
      if (++zeros > 31) {
        ok_ = false;
        return 0;
      }
    }
    if (!ok_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits(zeros));
  }

private:
  std::vector<unsigned char> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// In these profiles the sequence set also carries the chroma format, bit depths and a scaling
// flag, which frameRateOf must step over to stay aligned.
bool hasChromaFormat(std::uint32_t profile) {
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      return true;
    default:
      return false;
  }
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int index = 0; index < size; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

std::optional<ParameterSets> fromRecord(std::string_view record) {
  // version, profile, compatibility, level, length size, then the sets with 16-bit lengths.
  if (record.size() < 7 || record[0] != 1) return std::nullopt;
  ParameterSets sets;
  sets.lengthSize = (static_cast<unsigned char>(record[4]) & 3) + 1;
  std::size_t at = 5;
  for (auto* list : {&sets.sequences, &sets.pictures}) {
    if (at >= record.size()) return std::nullopt;
    // The sequence count shares its byte with three reserved bits, so only the low five are taken;
    // the picture count fills its byte.
    const int count = static_cast<unsigned char>(record[at]) & (list == &sets.sequences ? 0x1f : 0xff);
    ++at;
    for (int index = 0; index < count; ++index) {
      if (at + 2 > record.size()) return std::nullopt;
      const std::size_t size = bigEndian(record, at, 2);
      at += 2;
      if (size == 0 || at + size > record.size()) return std::nullopt;
      list->emplace_back(record.substr(at, size));
      at += size;
    }
  }
  if (sets.sequences.empty()) return std::nullopt;
  return sets;
}

}  // namespace

std::optional<ParameterSets> parameterSetsOf(std::string_view extradata) {
  // A record starts with its version, 1, whereas an Annex B start code begins with a zero byte, so
  // the first byte tells them apart.
  if (!extradata.empty() && extradata[0] == 1) return fromRecord(extradata);
  ParameterSets sets;
  for (const auto unit : annexBUnits(extradata)) {
    const auto type = typeOf(unit);
    if (type == UnitType::sequenceParameters) sets.sequences.emplace_back(unit);
    if (type == UnitType::pictureParameters) sets.pictures.emplace_back(unit);
  }
  if (sets.sequences.empty()) return std::nullopt;
  return sets;
}

std::optional<std::vector<std::string_view>> lengthPrefixedUnits(std::string_view packet, int lengthSize) {
  if (lengthSize < 1 || lengthSize > 4) return std::nullopt;
  std::vector<std::string_view> units;
  std::size_t at = 0;
  while (at < packet.size()) {
    if (at + static_cast<std::size_t>(lengthSize) > packet.size()) return std::nullopt;
    const std::size_t size = bigEndian(packet, at, lengthSize);
    at += static_cast<std::size_t>(lengthSize);
    // Comparing with what remains, rather than adding to the position, cannot overflow. An empty
    // packet never gets here and gives an empty list.
    if (size == 0 || size > packet.size() - at) return std::nullopt;
    units.push_back(packet.substr(at, size));
    at += size;
  }
  return units;
}

std::vector<std::string_view> annexBUnits(std::string_view bytes) {
  std::vector<std::string_view> units;
  std::size_t start = std::string_view::npos;
  std::size_t at = 0;
  const auto close = [&](std::size_t end) {
    // Zero bytes before a start code belong to it, not to the unit before.
    while (end > start && bytes[end - 1] == 0) --end;
    if (end > start) units.push_back(bytes.substr(start, end - start));
  };
  while (at + 3 <= bytes.size()) {
    // Matches the three-byte start code; the extra zero of a four-byte one is trimmed by close.
    // Bytes before the first code belong to no unit.
    if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1) {
      if (start != std::string_view::npos) close(at);
      at += 3;
      start = at;
      continue;
    }
    ++at;
  }
  if (start != std::string_view::npos) close(bytes.size());
  return units;
}

std::string toAnnexB(const std::vector<std::string_view>& units) {
  std::string bytes;
  for (const auto unit : units) {
    // The length is passed because the text holds zero bytes and would otherwise end at the first.
    bytes.append("\0\0\0\1", 4);
    bytes.append(unit);
  }
  return bytes;
}

// Most fields here have variable length, so each one before the timing must be read in order, even
// when its value is dropped.
std::optional<FrameRate> frameRateOf(std::string_view sequence) {
  if (typeOf(sequence) != UnitType::sequenceParameters) return std::nullopt;
  BitReader read(sequence.substr(1));
  const std::uint32_t profile = read.bits(8);
  read.bits(16);  // constraints and level
  read.number();  // the set's number
  if (hasChromaFormat(profile)) {
    if (read.number() == 3) read.bit();
    read.number();
    read.number();
    read.bit();
    // Scaling matrices are not followed.
    if (read.bit()) return std::nullopt;
  }
  read.number();  // frame number bits
  const std::uint32_t order = read.number();
  if (order == 0) {
    read.number();
  } else if (order != 2) {
    return std::nullopt;
  }
  read.number();  // reference frames
  read.bit();
  read.number();
  read.number();
  if (!read.bit()) read.bit();  // frames only, else adaptive frame and field
  read.bit();
  if (read.bit()) {
    for (int side = 0; side < 4; ++side) read.number();
  }
  if (!read.bit()) return std::nullopt;  // no usability information
  if (read.bit() && read.bits(8) == 255) read.bits(32);
  if (read.bit()) read.bit();
  if (read.bit()) {
    read.bits(4);
    if (read.bit()) read.bits(24);
  }
  if (read.bit()) {
    read.number();
    read.number();
  }
  if (!read.bit()) return std::nullopt;  // no timing
  const std::uint32_t tick = read.bits(32);
  const std::uint32_t scale = read.bits(32);
  // One test at the end is enough, because a spoiled reader stays spoiled and gives zeros from
  // then on.
  if (!read.ok() || tick == 0 || scale == 0) return std::nullopt;
  // A tick lasts one field and a frame has two, hence the doubling. Scale 60000 with tick 1001
  // gives 60000/2002, reduced to 30000/1001, about 29.97 frames a second.
  const std::int64_t numerator = scale, denominator = std::int64_t{2} * tick;
  const std::int64_t common = std::gcd(numerator, denominator);
  return FrameRate{numerator / common, denominator / common};
}

}  // namespace Vorell::H264
