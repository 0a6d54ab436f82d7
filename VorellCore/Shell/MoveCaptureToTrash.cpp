/*
 * Hands a capture's file to CaptureRemoval and turns its result into the moved paths or a
 * TrashError, which takes the scan error for a failed scan and the reason otherwise.
 */
#include "VorellCore/Shell/MoveCaptureToTrash.h"

#include "VorellCore/Sidecars/CaptureRemoval.h"

namespace Vorell {

std::variant<std::vector<std::filesystem::path>, TrashError> moveCaptureToTrash(const CaptureItem& item) {
  auto result = CaptureRemoval::trashCapture(item.url);
  if (const auto* failure = std::get_if<CaptureRemoval::Failure>(&result)) {
    if (failure->kind == CaptureRemoval::Failure::Case::scan) return TrashError(failure->scan);
    return TrashError(failure->reason);
  }
  return std::get<std::vector<std::filesystem::path>>(std::move(result));
}

}  // namespace Vorell
