#pragma once

#include "VorellCore/Files/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Vorell {

// A file or folder held by a path-only descriptor, so that it can be found again after a
// rename or a move within its file system: the kernel keeps the descriptor on the inode and
// tells its current name. Holding it needs no read permission and never blocks on a pipe.
// A file moved to another file system is copied and its inode unlinked, so it reads as gone;
// and while held, its file system cannot be unmounted.
class HeldHandle {
public:
  // None when the path cannot be held (missing, or a folder on the way may not be searched).
  static std::shared_ptr<const HeldHandle> hold(const std::filesystem::path& url);

  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;

  // Where the held file is now; none once it has no name left (deleted, or moved away to
  // another file system) or when its name cannot be told.
  std::optional<std::filesystem::path> resolve() const;

private:
  explicit HeldHandle(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
  FileDescriptor descriptor_;
};

}  // namespace Vorell
