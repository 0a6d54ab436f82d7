#include "VorellCore/Marks/SidecarRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any bytes: no crash, no hang, and what decodes writes back to the same document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!Vorell::AnnotationStorage::roundTripHolds(bytes)) std::abort();
  return 0;
}
