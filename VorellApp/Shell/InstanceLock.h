#pragma once

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellPlatform/Instance/RunningCopyListener.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace Vorell {

// Keeps a second copy of Vorell out: an exclusive advisory lock on a file, held for the
// life of the process. The system lets go of it when the process ends, crashes included,
// so a file left behind never blocks a later copy.
class InstanceLock {
public:
  // Without a descriptor: Vorell runs without the lock.
  InstanceLock() = default;
  explicit InstanceLock(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

  // The open, locked file.
  std::optional<int> descriptor() const {
    return descriptor_.isOpen() ? std::optional<int>(descriptor_.get()) : std::nullopt;
  }

private:
  FileDescriptor descriptor_;
};

// "instance.lock" in "$XDG_DATA_HOME/vorell/", else in "~/.local/share/vorell/"; none
// when neither names a folder.
std::optional<std::filesystem::path> instanceLockURL();

// One attempt. None: another process holds the lock. A lock without a descriptor: the
// lock cannot be made (logged).
std::optional<InstanceLock> tryInstanceLock(const std::filesystem::path& lockFile);

// What waiting for the lock does besides trying it; tests replace these.
struct InstanceLockWaiting {
  static constexpr int retries = 20;
  static constexpr double pauseSeconds = 0.1;

  std::function<void()> pause;
  // Finds the copy that holds the lock and asks it to come forward.
  std::function<std::optional<VorellPlatform::RunningCopy>()> askRunningCopy;
  // Ends this process with status 0.
  std::function<void()> giveWay;

  static InstanceLockWaiting forLockFile(const std::filesystem::path& lockFile);
};

// Takes the lock, waiting about two seconds for a copy that is still quitting. When a
// running copy holds it, that copy comes forward and this process ends with status 0;
// otherwise the lock (held or not) is returned.
InstanceLock acquireInstanceLock(const std::optional<std::filesystem::path>& lockFile);
InstanceLock acquireInstanceLock(const std::optional<std::filesystem::path>& lockFile,
                                 const InstanceLockWaiting& waiting);

}  // namespace Vorell
