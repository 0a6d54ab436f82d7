#include "VorellPlatform/Recording/MovieFileCalls.h"

#include "VorellCore/Sidecars/StagedLeftovers.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace VorellPlatform {

int MovieFileCalls::create(const char* path) const {
  // Never through a link left at the name: the name was emptied first, so a link is a race.
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

long MovieFileCalls::pwrite(int descriptor, const void* buffer, std::size_t count, std::int64_t offset) const {
  return ::pwrite(descriptor, buffer, count, static_cast<off_t>(offset));
}

int MovieFileCalls::ftruncate(int descriptor, std::int64_t length) const {
  return ::ftruncate(descriptor, static_cast<off_t>(length));
}

int MovieFileCalls::close(int descriptor) const {
  return ::close(descriptor);
}

int MovieFileCalls::unlink(const char* path) const {
  return ::unlink(path);
}

int MovieFileCalls::renameNoReplace(const char* from, const char* to) const {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the exchange-free rename: a new link fails on a taken name too.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

bool MovieFileCalls::lock(int descriptor) const {
  return Vorell::StagedLeftovers::holdWhileWriting(descriptor);
}

const MovieFileCalls& MovieFileCalls::system() {
  static const MovieFileCalls calls;
  return calls;
}

}  // namespace VorellPlatform
