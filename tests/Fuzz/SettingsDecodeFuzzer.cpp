#include "VorellCore/Defaults/DefaultsFileFormat.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

// Any bytes: no crash, no hang, a read that holds at most a small multiple of the input's size
// (a setting takes 40 bytes however short its text, as in "[1,1,1]"), and a file that decodes
// reads back the same once written, when the written file is not beyond the cap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Vorell::DefaultsDictionary> contents;
  {
    const VorellFuzz::ReadPeak peak;
    contents = Vorell::DefaultsFileFormat::decode(bytes);
    VorellFuzz::requireWithin(peak.bytes(), size, 32);
  }
  if (!contents) return 0;
  // The written form, indented, may pass the cap that the read form kept to.
  const std::string written = Vorell::DefaultsFileFormat::encode(*contents);
  if (written.size() > Vorell::DefaultsFileFormat::largestFile) return 0;
  const auto again = Vorell::DefaultsFileFormat::decode(written);
  if (!again || *again != *contents) std::abort();
  return 0;
}
