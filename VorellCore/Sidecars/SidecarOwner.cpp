/*
 * Checks that a media file is still the one an edit started from, and that the sidecar names about
 * to be written belong to that capture alone. An Owner takes one reading of the media when it is
 * built, and its verify takes a new reading and compares the two. Ownership::verify compares kind
 * and names first, then asks the owner, and scans for other captures last.
 */
#include "VorellCore/Sidecars/SidecarOwner.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace Vorell::SidecarFile {

MediaState mediaState(const std::filesystem::path& url) {
  struct ::stat status {};
  // stat follows symbolic links, so a link to a regular file reads as regular with its target's
  // device and inode.
  if (::stat(url.c_str(), &status) != 0) return meansAbsent(errno) ? MediaState::absent() : MediaState::invalid();
  if (!S_ISREG(status.st_mode)) return MediaState::invalid();
  return MediaState::regular(status.st_dev, status.st_ino);
}

Owner::Owner(std::filesystem::path mediaUrl, std::optional<FileIdentity> fileId, CaptureItem::Kind captureKind)
    : media(std::move(mediaUrl)), identity(std::move(fileId)), kind(captureKind), initial(mediaState(media)) {}

std::optional<Refusal> Owner::verify() const {
  const MediaState now = mediaState(media);
  switch (initial.kind) {
    case MediaState::Case::absent:
      if (now.kind == MediaState::Case::absent && !identity) return std::nullopt;
      return Refusal::conflict;
    case MediaState::Case::regular: {
      // Device and inode must both match, so a file swapped in under the same name conflicts even
      // with equal bytes.
      if (now != initial) return Refusal::conflict;
      if (!identity) return std::nullopt;
      std::error_code error;
      const auto resolved = std::filesystem::canonical(media, error);
      if (error) return Refusal::conflict;
      const auto current = FileIdentity::of(resolved);
      if (current && *current == *identity) return std::nullopt;
      return Refusal::conflict;
    }
    case MediaState::Case::invalid:
      break;
  }
  return Refusal::conflict;
}

std::optional<std::variant<Refusal, CaptureSidecars::ScanFailure>> Ownership::verify(
    const std::vector<std::filesystem::path>& urls) const {
  if (owner.kind != kind) return Refusal::conflict;
  if (urls != CaptureSidecars::sidecarURLs(association, kind)) return Refusal::conflict;
  if (auto refused = owner.verify()) return *refused;
  auto shared = CaptureSidecars::hasSidecars(association, kind, owner.media);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&shared)) return *failure;
  if (std::get<bool>(shared)) return Refusal::conflict;
  return std::nullopt;
}

}  // namespace Vorell::SidecarFile
