/*
 * Each file call goes straight to the system function of the same name, its result and errno
 * untouched. The leading :: is needed: without it the name would find the member itself, which
 * would call itself without end.
 */
#include "VorellCore/Files/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace Vorell {

int FileCalls::stat(const char* path, struct ::stat* status) const {
  return ::stat(path, status);
}
int FileCalls::open(const char* path, int flags) const {
  return ::open(path, flags);
}
int FileCalls::fstat(int descriptor, struct ::stat* status) const {
  return ::fstat(descriptor, status);
}
long FileCalls::pread(int descriptor, void* buffer, std::size_t count, std::int64_t offset) const {
  return ::pread(descriptor, buffer, count, offset);
}
int FileCalls::lstat(const char* path, struct ::stat* status) const {
  return ::lstat(path, status);
}

const FileCalls& FileCalls::system() {
  static const FileCalls calls;
  return calls;
}

}  // namespace Vorell
