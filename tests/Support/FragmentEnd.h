#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace VorellTest {

// Where the last whole fragment of a fragmented MPEG-4 file's first track ends, in seconds, read
// from its boxes as a player reads them: each fragment's decode time plus the durations of its
// samples. (FFmpeg's reader gives a fragment's lone sample one frame period, whatever the box
// says, so a still screen's second would look lost.) None when the file has no whole fragment.
inline std::optional<double> lastFragmentEnd(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto number = [&](std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int index = 0; index < size; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
  };
  std::uint64_t timescale = 0, trackDefault = 0;
  std::optional<double> end;
  // Walks the boxes between two offsets, into those that hold others.
  const auto walk = [&](auto& self, std::size_t at, std::size_t stop) -> void {
    std::optional<std::uint64_t> decodeTime, defaultDuration, sampleSum, track;
    while (at + 8 <= stop) {
      std::uint64_t size = number(at, 4);
      const std::string_view type(bytes.data() + at + 4, 4);
      if (size == 0) size = stop - at;
      if (size < 8 || at + size > stop) return;
      const std::size_t body = at + 8;
      if (type == "moov" || type == "trak" || type == "mdia" || type == "mvex" || type == "moof" || type == "traf") {
        self(self, body, at + size);
      } else if (type == "mdhd" && timescale == 0) {
        timescale = number(body + 4 + (bytes[body] == 1 ? 16 : 8), 4);
      } else if (type == "trex" && trackDefault == 0) {
        trackDefault = number(body + 12, 4);
      } else if (type == "tfhd") {
        const auto flags = number(body + 1, 3);
        track = number(body + 4, 4);
        std::size_t field = body + 8 + (flags & 0x1 ? 8 : 0) + (flags & 0x2 ? 4 : 0);
        if (flags & 0x8) defaultDuration = number(field, 4);
      } else if (type == "tfdt") {
        decodeTime = number(body + 4, bytes[body] == 1 ? 8 : 4);
      } else if (type == "trun") {
        const auto flags = number(body + 1, 3);
        const auto count = number(body + 4, 4);
        std::size_t field = body + 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
        const std::size_t each =
            (flags & 0x100 ? 4 : 0) + (flags & 0x200 ? 4 : 0) + (flags & 0x400 ? 4 : 0) + (flags & 0x800 ? 4 : 0);
        std::uint64_t sum = 0;
        for (std::uint64_t sample = 0; sample < count; ++sample, field += each) {
          sum += flags & 0x100 ? number(field, 4) : defaultDuration.value_or(trackDefault);
        }
        sampleSum = sum;
      }
      at += size;
    }
    // A fragment of the first track, the video's, whose time scale was read first.
    if (track == 1u && decodeTime && sampleSum && timescale > 0) {
      const double fragmentEnd = static_cast<double>(*decodeTime + *sampleSum) / static_cast<double>(timescale);
      if (!end || fragmentEnd > *end) end = fragmentEnd;
    }
  };
  walk(walk, 0, bytes.size());
  return end;
}

}  // namespace VorellTest
