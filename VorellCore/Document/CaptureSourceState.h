#pragma once

#include "VorellCore/Sidecars/SidecarFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// A stamp of a capture's files at one moment: a text that changes whenever the media file is
// replaced, rewritten or touched, and the readings of the sidecar names asked for. Two stamps
// are compared to notice a change without hashing the media.
struct CaptureSourceState {
  // device:inode:size:modification seconds:modification nanoseconds:generation count.
  // The change time is left out on purpose: a rename or a change of permissions moves it,
  // and a renamed capture must still read as the same capture.
  std::string media;
  std::vector<SidecarFile::Reading> edits;

  // The volume keeps no generation count: Linux file systems have none to offer.
  struct Unsupported {
    bool operator==(const Unsupported&) const = default;
  };
  struct Failure {
    bool operator==(const Failure&) const = default;
  };
  using GenerationCount = std::variant<std::uint32_t, Unsupported, Failure>;

  // The state now, or none when it cannot be taken as one consistent stamp (the media file is
  // missing, not a regular file, changed while the sidecars were read, or a sidecar cannot be
  // read whole within `largest`).
  static std::optional<CaptureSourceState> read(const std::filesystem::path& media,
                                                const std::vector<std::filesystem::path>& sidecars,
                                                std::int64_t largest, const FileCalls& calls = FileCalls::system());
  static std::optional<std::string> mediaStamp(const std::filesystem::path& media,
                                               const FileCalls& calls = FileCalls::system());
  static GenerationCount generationCount(const std::filesystem::path& media,
                                         const FileCalls& calls = FileCalls::system());

  bool operator==(const CaptureSourceState&) const = default;
};

}  // namespace Vorell
