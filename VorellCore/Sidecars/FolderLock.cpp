#include "VorellCore/Sidecars/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace Vorell::SidecarFile {

namespace {

// Errors that say this file system cannot lock what was opened, rather than that someone holds it.
bool cannotLockHere(int error) {
  return error == EBADF || error == ENOLCK || error == EINVAL || error == EOPNOTSUPP;
}

// 0 once locked, else the errno: EWOULDBLOCK when the patience ran out.
int lockWithin(int descriptor, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) return error;
    // Never blocks without end: a program stopped while holding the lock must not freeze this one.
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20'000));
  }
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.isOpen()) {
    error_ = errno;
    return;
  }
  int error = lockWithin(descriptor.get(), patience);
  if (error != 0 && cannotLockHere(error)) {
    // Network file systems lock only files opened for writing.
    descriptor.reset();
    const auto path = folder / lockFileName;
    descriptor.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!descriptor.isOpen() && errno == EACCES)
      descriptor.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.isOpen()) {
      error_ = errno;
      return;
    }
    error = lockWithin(descriptor.get(), patience);
  }
  if (error != 0) {
    error_ = error;
    return;
  }
  descriptor_ = std::move(descriptor);
}

FolderLock::~FolderLock() = default;

}  // namespace Vorell::SidecarFile
