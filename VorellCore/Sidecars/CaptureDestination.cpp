/*
 * Runs its checks from the names to the sidecars on disk and gives the first refusal met; a failed
 * scan at any step becomes a refusal too.
 */
#include "VorellCore/Sidecars/CaptureDestination.h"

#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <variant>

namespace Vorell::CaptureDestination {

namespace {

Refusal refusalOf(const CaptureSidecars::ScanFailure& failure) {
  if (failure.kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared) {
    return Refusal::nameCannotBeCompared(failure.file);
  }
  return Refusal::temporarilyUnavailable();
}

}  // namespace

std::optional<Refusal> refusal(const std::filesystem::path& destination, const std::filesystem::path& original,
                               CaptureItem::Kind kind, const FolderAccess& access) {
  // Both names are checked here because namesCollide does not check them itself.
  for (const auto* url : {&destination, &original}) {
    if (auto failure = CaptureSidecars::checkComparable(*url, access)) return refusalOf(*failure);
  }
  auto collide = CaptureSidecars::namesCollide(destination, original, access);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&collide)) return refusalOf(*failure);
  // The answer 2, cannot tell, is refused like the answer 1, a certain collision.
  if (std::get<int>(collide) != 0) return Refusal::sharesOriginalEdits();

  for (const auto& sidecar : CaptureSidecars::sidecarURLs(destination, kind)) {
    struct ::stat status {};
    // lstat does not follow links, so even a dangling link counts as present; an error that does
    // not mean absence refuses as well.
    if (access.lstat(sidecar.c_str(), &status) == 0 || !SidecarFile::meansAbsent(errno))
      return Refusal::keepsOtherEdits();
  }
  auto shared = CaptureSidecars::hasSidecars(destination, kind, std::nullopt, access);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&shared)) return refusalOf(*failure);
  if (std::get<bool>(shared)) return Refusal::keepsOtherEdits();
  return std::nullopt;
}

}  // namespace Vorell::CaptureDestination
