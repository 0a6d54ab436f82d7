#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// The directory calls of the folder scan. Only the file system knows its own rules for
// case, normal forms and name length, so the scan asks it through these calls; tests put a
// case-insensitive or normalising folder, or failing calls, in its place.
class FolderAccess {
public:
  virtual ~FolderAccess() = default;

  // Each returns what its system call returns and leaves errno set on failure.
  // The folder opened for searching only (no read permission needed).
  virtual int openFolder(const char* path) const;
  virtual int fstat(int descriptor, struct ::stat* status) const;
  virtual int statAt(int folder, const char* name, struct ::stat* status) const;  // links not followed
  virtual int openAt(int folder, const char* name, int flags) const;
  virtual long pread(int descriptor, void* buffer, std::size_t count, std::int64_t offset) const;
  virtual int lstat(const char* path, struct ::stat* status) const;

  // The file system's type name ("ext4", "vfat", ...); empty when it cannot be told.
  virtual std::string fileSystemType(int folder) const;

  // Lists the folder's entries (name bytes, entry type byte, inode), "." and ".." included;
  // false when the folder cannot be opened or read to its end.
  using Visit = std::function<void(std::string_view name, unsigned char type, std::uint64_t inode)>;
  virtual bool list(const char* path, const Visit& visit) const;

  // The identifier that tells hard links of one file apart, where the file system has one.
  // Linux file systems offer none, so the scan treats such links as "cannot tell".
  virtual std::optional<std::uint64_t> linkIDAt(int folder, const char* name, std::uint64_t inode) const;
  virtual std::optional<std::uint64_t> linkIDOfPath(const char* path, std::uint64_t inode) const;

  static const FolderAccess& system();
};

}  // namespace Vorell
