#include "VorellCore/Video/H264Stream.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Bytes of a video file's stream, as a decoder configuration, a packet and a sequence: no
// crash, no hang, a reading that holds at most ten times their size, and units that fill the
// packet they were read from exactly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const VorellFuzz::ReadPeak peak;
  if (const auto sets = Vorell::H264::parameterSetsOf(bytes)) {
    for (const auto& sequence : sets->sequences) (void)Vorell::H264::frameRateOf(sequence);
  }
  (void)Vorell::H264::frameRateOf(bytes);
  for (const int lengthSize : {1, 2, 4}) {
    const auto units = Vorell::H264::lengthPrefixedUnits(bytes, lengthSize);
    if (!units) continue;
    std::size_t filled = 0;
    for (const auto unit : *units) filled += unit.size() + static_cast<std::size_t>(lengthSize);
    if (filled != size) std::abort();
  }
  const auto units = Vorell::H264::annexBUnits(bytes);
  for (const auto unit : units) (void)Vorell::H264::typeOf(unit);
  (void)Vorell::H264::toAnnexB(units);
  VorellFuzz::requireWithin(peak.bytes(), size, 10);
  return 0;
}
