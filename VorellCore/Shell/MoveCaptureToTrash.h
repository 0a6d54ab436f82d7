#pragma once

#include "VorellCore/Shell/TrashFailureText.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <filesystem>
#include <variant>
#include <vector>

namespace Vorell {

// Moves a capture and every sidecar that is its own to the freedesktop Trash (with their
// information files), never sidecars another capture still reads, and logs how many files
// went; the files moved, or why nothing was.
std::variant<std::vector<std::filesystem::path>, TrashError> moveCaptureToTrash(const CaptureItem& item);

}  // namespace Vorell
