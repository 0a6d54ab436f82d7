#include "VorellCore/Shell/AutostartEntry.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any text in the autostart entry's place: no crash, no hang, and a reading that holds at most
// ten times its size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const VorellFuzz::ReadPeak peak;
  (void)Vorell::autostartEntryStarts(text);
  VorellFuzz::requireWithin(peak.bytes(), size, 10);
  return 0;
}
