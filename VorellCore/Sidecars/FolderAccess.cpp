/*
 * Carries out the folder calls on Linux, mostly by handing the arguments to one system call and
 * returning its result without a retry. Descriptors returned here are the caller's to close, while
 * list opens and closes its own folder. The class holds no data, so one shared instance is enough.
 */
#include "VorellCore/Sidecars/FolderAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Vorell {

int FolderAccess::openFolder(const char* path) const {
  // O_PATH gives a descriptor that fstat, fstatat and openat accept, but reading entries through
  // it would fail.
  return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}
int FolderAccess::fstat(int descriptor, struct ::stat* status) const {
  return ::fstat(descriptor, status);
}
int FolderAccess::statAt(int folder, const char* name, struct ::stat* status) const {
  return ::fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW);
}
int FolderAccess::openAt(int folder, const char* name, int flags) const {
  return ::openat(folder, name, flags);
}
long FolderAccess::pread(int descriptor, void* buffer, std::size_t count, std::int64_t offset) const {
  return ::pread(descriptor, buffer, count, offset);
}
int FolderAccess::lstat(const char* path, struct ::stat* status) const {
  return ::lstat(path, status);
}

std::string FolderAccess::fileSystemType(int folder) const {
  struct ::statfs info {};
  if (::fstatfs(folder, &info) != 0) return {};
  // Linux reports a magic number; only the names the scan asks about matter.
  switch (static_cast<unsigned long>(info.f_type)) {
    // ext2 and ext3 report this same number, so they are called ext4 too.
    case 0xEF53UL:
      return "ext4";
    case 0x4d44UL:
      return "vfat";
    case 0x2011BAB0UL:
      return "exfat";
    case 0x9123683EUL:
      return "btrfs";
    case 0x58465342UL:
      return "xfs";
    case 0x01021994UL:
      return "tmpfs";
    case 0x6969UL:
      return "nfs";
    case 0xFF534D42UL:
      return "cifs";
    case 0x482bUL:
      return "hfsplus";
    default:
      return "other";
  }
}

bool FolderAccess::list(const char* path, const Visit& visit) const {
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      if (errno == EINTR) continue;
      int error = errno;
      ::closedir(folder);
      return error == 0;
    }
    // The name points into the entry, which the next readdir may overwrite, so a visitor must copy
    // what it keeps.
    visit(std::string_view(entry->d_name, std::strlen(entry->d_name)), entry->d_type, entry->d_ino);
  }
}

std::optional<std::uint64_t> FolderAccess::linkIDAt(int, const char*, std::uint64_t) const {
  return std::nullopt;
}
std::optional<std::uint64_t> FolderAccess::linkIDOfPath(const char*, std::uint64_t) const {
  return std::nullopt;
}

const FolderAccess& FolderAccess::system() {
  static const FolderAccess access;
  return access;
}

}  // namespace Vorell
