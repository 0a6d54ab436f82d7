#include "VorellCore/Video/VideoEditStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any bytes: no crash, no hang, and cuts that decode are sorted, apart and not empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto edit = Vorell::VideoEditStore::decode(bytes);
  if (!edit) return 0;
  double end = 0;
  for (const auto& cut : edit->cuts) {
    if (!(cut.start < cut.end) || cut.start < end || cut.start < 0) std::abort();
    end = cut.end;
  }
  return 0;
}
