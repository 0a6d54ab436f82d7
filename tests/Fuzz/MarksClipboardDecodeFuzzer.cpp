#include "VorellCore/Canvas/MarksClipboard.h"
#include "tests/Fuzz/ReadPeak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

// Any bytes another program puts on the clipboard as marks: no crash, no hang, a read that holds
// at most ten times their size, and marks that decode are put on the clipboard in a form that
// decodes to the same marks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<std::vector<Vorell::Annotation>> marks;
  {
    const VorellFuzz::ReadPeak peak;
    marks = Vorell::MarksClipboard::decoded(bytes);
    VorellFuzz::requireWithin(peak.bytes(), size, 10);
  }
  if (!marks) return 0;
  const std::vector<Vorell::SharedAnnotation> shared(marks->begin(), marks->end());
  const std::optional<QByteArray> again = Vorell::MarksClipboard::encoded(shared);
  if (!again || Vorell::MarksClipboard::decoded(*again) != marks) std::abort();
  return 0;
}
