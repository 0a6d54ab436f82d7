#include "VorellCore/Marks/SidecarRoundTrip.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

// Any bytes: no crash, no hang, a read that holds at most ten times the input's size, and what
// decodes writes back to the same document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Vorell::AnnotationStorage::Found> found;
  {
    const VorellFuzz::ReadPeak peak;
    found = Vorell::AnnotationStorage::decodeFile(bytes);
    VorellFuzz::requireWithin(peak.bytes(), size, 10);
  }
  if (!Vorell::AnnotationStorage::roundTripHolds(*found)) std::abort();
  return 0;
}
