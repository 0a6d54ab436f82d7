#include "VorellCore/Document/CaptureSourceState.h"

#include <sys/stat.h>

namespace Vorell {

CaptureSourceState::GenerationCount CaptureSourceState::generationCount(const std::filesystem::path& media,
                                                                        const FileCalls& calls) {
  struct ::stat status {};
  if (calls.stat(media.c_str(), &status) != 0) return Failure{};
  return Unsupported{};
}

std::optional<std::string> CaptureSourceState::mediaStamp(const std::filesystem::path& media, const FileCalls& calls) {
  struct ::stat status {};
  if (calls.stat(media.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto generation = generationCount(media, calls);
  std::string count;
  if (const auto* value = std::get_if<std::uint32_t>(&generation)) {
    count = std::to_string(*value);
  } else if (std::holds_alternative<Unsupported>(generation)) {
    count = "unsupported";
  } else {
    return std::nullopt;
  }
  return std::to_string(static_cast<std::uint64_t>(status.st_dev)) + ":" +
         std::to_string(static_cast<std::uint64_t>(status.st_ino)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_size)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_mtim.tv_sec)) + ":" +
         std::to_string(static_cast<std::int64_t>(status.st_mtim.tv_nsec)) + ":" + count;
}

std::optional<CaptureSourceState> CaptureSourceState::read(const std::filesystem::path& media,
                                                           const std::vector<std::filesystem::path>& sidecars,
                                                           std::int64_t largest, const FileCalls& calls) {
  auto first = mediaStamp(media, calls);
  if (!first) return std::nullopt;
  CaptureSourceState state{*first, {}};
  state.edits.reserve(sidecars.size());
  for (const auto& sidecar : sidecars) {
    auto reading = SidecarFile::read(sidecar, largest, calls);
    if (reading.kind() == SidecarFile::Reading::Case::unreadable) return std::nullopt;
    state.edits.push_back(std::move(reading));
  }
  // The media must not have changed while the sidecars were read.
  if (mediaStamp(media, calls) != first) return std::nullopt;
  return state;
}

}  // namespace Vorell
