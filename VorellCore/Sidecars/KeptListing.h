#pragma once

#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/FolderAccess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace Vorell {

// The listing of one folder (the captures folder), read once and then brought up to date from
// the kernel's notices of the names made, renamed and removed in it (inotify), so that the scans
// of a capture's names cost no time in proportion to the folder. A notice is queued by the very
// call that changes the folder, so a listing brought up to date is the folder as it is at that
// moment. Only local file systems are kept: a network share's notices miss what other computers
// do there, and its scans list it as before.
namespace KeptListing {

struct Snapshot {
  std::shared_ptr<const CaptureSidecars::Listing> listing;
  // Changes with every name of a capture or sidecar made or removed; staged files do not count.
  std::uint64_t generation = 0;
};

// Keeps the folder's listing from now on through `access`, in place of the one kept before;
// lists the folder once. False when the folder cannot be kept. `access` must outlive the keeping.
bool keep(const std::filesystem::path& folder, const FolderAccess& access = FolderAccess::system());
void stopKeeping();

// The folder's listing as it is now, when it is the folder kept through this access (its path
// with links resolved). Nothing when it is not kept, or when the notices say it can no longer
// be: the folder went, moved or was unmounted.
std::optional<Snapshot> now(const std::filesystem::path& folder, const FolderAccess& access);

}  // namespace KeptListing
}  // namespace Vorell
