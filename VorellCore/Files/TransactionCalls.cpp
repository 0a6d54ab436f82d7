/*
 * Hands the steps of staging and placing a file to the system, with results and errno passed back
 * as they come. Two members do more: renameWithoutReplacing falls back to a hard link, and
 * folderLockPatience gives a fixed wait.
 */
#include "VorellCore/Files/TransactionCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Vorell {

int TransactionCalls::create(const char* path, int flags, mode_t mode) const {
  return ::open(path, flags, mode);
}
int TransactionCalls::fchown(int descriptor, uid_t owner, gid_t group) const {
  return ::fchown(descriptor, owner, group);
}
int TransactionCalls::fchmod(int descriptor, mode_t mode) const {
  return ::fchmod(descriptor, mode);
}
long TransactionCalls::write(int descriptor, const void* buffer, std::size_t count) const {
  return ::write(descriptor, buffer, count);
}
int TransactionCalls::fsync(int descriptor) const {
  return ::fsync(descriptor);
}
int TransactionCalls::close(int descriptor) const {
  return ::close(descriptor);
}
int TransactionCalls::rename(const char* from, const char* to) const {
  return ::rename(from, to);
}
int TransactionCalls::renameAt(int fromFolder, const char* from, int toFolder, const char* to) const {
  return ::renameat(fromFolder, from, toFolder, to);
}
int TransactionCalls::renameWithoutReplacing(const char* from, const char* to) const {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only a rename flag or call that is not supported goes on to the link. Other errors, such as
  // EEXIST for a taken name, go back with errno as it was set.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // Where the file system cannot, a hard link does the same: it never replaces a name either.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}
int TransactionCalls::unlink(const char* path) const {
  return ::unlink(path);
}
int TransactionCalls::createAt(int folder, const char* name, int flags, mode_t mode) const {
  return ::openat(folder, name, flags, mode);
}
int TransactionCalls::makeFolderAt(int folder, const char* name, mode_t mode) const {
  return ::mkdirat(folder, name, mode);
}
int TransactionCalls::makeLinkAt(const char* target, int folder, const char* name) const {
  return ::symlinkat(target, folder, name);
}
// Without AT_REMOVEDIR a folder is refused; with it only an empty folder is removed.
int TransactionCalls::removeAt(int folder, const char* name, bool isFolder) const {
  return ::unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0);
}

long TransactionCalls::copyRange(int from, int to, std::size_t count) const {
  // With null offsets the kernel uses and advances the offsets of both files, so repeated calls
  // carry on where the last one ended.
  return ::copy_file_range(from, nullptr, to, nullptr, count, 0);
}

std::chrono::milliseconds TransactionCalls::folderLockPatience() const {
  // Long enough for another program's write to end; a caller on the main thread asks for none.
  return std::chrono::seconds(10);
}

// One shared object, made on the first call. It holds no state, so callers may keep a pointer to
// it, as StagedFile does.
const TransactionCalls& TransactionCalls::system() {
  static const TransactionCalls calls;
  return calls;
}

}  // namespace Vorell
