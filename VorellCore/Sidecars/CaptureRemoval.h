#pragma once

#include "VorellCore/Sidecars/CaptureSidecars.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// Which files go to the Trash with a capture: its edits go with it, so that a later capture
// of the same name does not pick them up, but never sidecars another capture still reads.
namespace CaptureRemoval {

// Whether a file may exist at a URL.
using ExistenceCheck = std::function<bool(const std::filesystem::path&)>;
// Moves one URL to the Trash; the reason when it cannot.
using TrashAction = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Why a removal stopped before it moved anything, or at the media file.
struct Failure {
  enum class Case { scan, mediaNotMoved };
  Case kind = Case::scan;
  CaptureSidecars::ScanFailure scan;
  std::string reason;  // for `mediaNotMoved`
  bool operator==(const Failure&) const = default;
};

// The media URL first, then its own sidecars that exist, in reading order.
std::variant<std::vector<std::filesystem::path>, CaptureSidecars::ScanFailure> removableFiles(
    const std::filesystem::path& media, const std::optional<std::filesystem::path>& present,
    const ExistenceCheck& exists);

// Moves those files, media first; gives what was moved. A sidecar that cannot be moved is
// logged as an error and left out.
std::variant<std::vector<std::filesystem::path>, Failure> filesToTrash(const std::filesystem::path& media,
                                                                       const ExistenceCheck& exists,
                                                                       const TrashAction& action);

// Moves a capture and its own edits to the Trash, as the application does, and logs it.
std::variant<std::vector<std::filesystem::path>, Failure> trashCapture(const std::filesystem::path& media);

}  // namespace CaptureRemoval
}  // namespace Vorell
