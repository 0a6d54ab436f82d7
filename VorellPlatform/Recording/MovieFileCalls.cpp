#include "VorellPlatform/Recording/MovieFileCalls.h"

#include <fcntl.h>
#include <unistd.h>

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

const MovieFileCalls& MovieFileCalls::system() {
  static const MovieFileCalls calls;
  return calls;
}

}  // namespace VorellPlatform
