#pragma once

#include <filesystem>
#include <functional>
#include <thread>

namespace Vorell::SidecarFile {

// Waits on a thread of its own until no other program holds a folder's sidecar lock
// (`FolderLock`), so that a program stalled while holding it never stalls the caller's thread.
// The lock is only looked at, never kept.
class FolderWait {
public:
  // Starts waiting at once; `free` runs once, on the waiting thread, when the lock could be had
  // or cannot be had for another reason than another program holding it.
  FolderWait(std::filesystem::path folder, std::function<void()> free);
  // Stops waiting without calling `free`, if it has not run yet.
  ~FolderWait();
  FolderWait(const FolderWait&) = delete;
  FolderWait& operator=(const FolderWait&) = delete;

private:
  std::jthread thread_;
};

}  // namespace Vorell::SidecarFile
