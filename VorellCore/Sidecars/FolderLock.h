#pragma once

#include "VorellCore/Files/FileDescriptor.h"

#include <chrono>
#include <filesystem>

namespace Vorell::SidecarFile {

// An advisory lock on a folder, shared by every program that writes sidecars into it: a commit
// holds it from its re-read of the names to its last check, so that another program cannot
// replace a sidecar in between. The folder itself is locked, so nothing new appears in it; a
// file system that cannot lock folders gets a lock file in their place.
class FolderLock {
public:
  static constexpr std::chrono::milliseconds defaultPatience{10'000};
  // The name of the lock file, where one is needed.
  static constexpr const char* lockFileName = ".vorell-sidecars.lock";

  // Waits up to `patience` for the lock.
  explicit FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience = defaultPatience);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return descriptor_.isOpen(); }
  // Why the lock could not be had (an errno); 0 while it is held.
  int error() const { return error_; }

private:
  FileDescriptor descriptor_;
  int error_ = 0;
};

}  // namespace Vorell::SidecarFile
