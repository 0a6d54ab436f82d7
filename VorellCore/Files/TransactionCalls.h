#pragma once

#include "VorellCore/Files/FileCalls.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace Vorell {

// The file calls of staging a file and moving it into place, replaceable so that tests can make
// any step fail.
class TransactionCalls : public FileCalls {
public:
  virtual int create(const char* path, int flags, mode_t mode) const;
  virtual int fchown(int descriptor, uid_t owner, gid_t group) const;
  virtual int fchmod(int descriptor, mode_t mode) const;
  virtual long write(int descriptor, const void* buffer, std::size_t count) const;
  virtual int fsync(int descriptor) const;
  virtual int close(int descriptor) const;
  virtual int rename(const char* from, const char* to) const;
  // A rename between folders held open, each name looked up in its folder without following a link
  // on the way.
  virtual int renameAt(int fromFolder, const char* from, int toFolder, const char* to) const;
  // A rename that fails with EEXIST when the new name is taken, a dangling link included.
  virtual int renameWithoutReplacing(const char* from, const char* to) const;
  virtual int unlink(const char* path) const;
  // A name in a folder held open: a file opened or made, a folder or link made, or a name removed
  // (a folder when `folder` is set). None follows a link at the name itself unless asked.
  virtual int createAt(int folder, const char* name, int flags, mode_t mode) const;
  virtual int makeFolderAt(int folder, const char* name, mode_t mode) const;
  virtual int makeLinkAt(const char* target, int folder, const char* name) const;
  virtual int removeAt(int folder, const char* name, bool isFolder) const;
  // Copies up to `count` bytes from one open file to another in the kernel: the bytes copied, 0
  // at the end of the source.
  virtual long copyRange(int from, int to, std::size_t count) const;
  // How long a commit waits for another program to let go of its folder's lock.
  virtual std::chrono::milliseconds folderLockPatience() const;

  static const TransactionCalls& system();
};

}  // namespace Vorell
