#include "VorellCore/Defaults/DefaultsFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any bytes: no crash, no hang, and a file that decodes reads back the same once written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto contents = Vorell::DefaultsFileFormat::decode(bytes);
  if (!contents) return 0;
  const auto again = Vorell::DefaultsFileFormat::decode(Vorell::DefaultsFileFormat::encode(*contents));
  if (!again || *again != *contents) std::abort();
  return 0;
}
