#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

// Any bytes: no crash, no hang, a read that holds at most ten times the input's size, cuts
// that decode are sorted, apart and not empty, and what decodes is written in a form that
// decodes to the same edit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Vorell::VideoEdit> edit;
  {
    const VorellFuzz::ReadPeak peak;
    edit = Vorell::VideoEditStore::decode(bytes);
    VorellFuzz::requireWithin(peak.bytes(), size, 10);
  }
  if (!edit) return 0;
  double end = 0;
  for (const auto& cut : edit->cuts) {
    if (!(cut.start < cut.end) || cut.start < end || cut.start < 0) std::abort();
    end = cut.end;
  }
  const auto written = Vorell::VideoEditStore::encode(*edit);
  if (!written || Vorell::VideoEditStore::decode(*written) != edit) std::abort();
  return 0;
}
