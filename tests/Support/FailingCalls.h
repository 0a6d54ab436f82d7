#pragma once

#include "VorellCore/Files/TransactionCalls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace VorellTest {

// Fails one named step of a file transaction with the given errno, each time it comes: "open"
// (a file read, as the source of a copy), "create" (a file), "open folder", "fchmod", "write",
// "write nothing" (a write that takes no byte), "copy" (in the kernel), "fsync" (either),
// "fsync file", "fsync folder", "close" (after closing) or "rename" (any rename). The step may
// change between transactions.
class FailingCalls : public Vorell::TransactionCalls {
public:
  explicit FailingCalls(std::string step = {}, int error = 0) : step_(std::move(step)), error_(error) {}

  void fail(std::string step, int error) {
    std::lock_guard hold(lock_);
    step_ = std::move(step);
    error_ = error;
  }

  int open(const char* path, int flags) const override {
    return fails("open") ? -1 : TransactionCalls::open(path, flags);
  }
  int create(const char* path, int flags, mode_t mode) const override {
    const bool folder = (flags & O_DIRECTORY) != 0;
    return fails(folder ? "open folder" : "create") ? -1 : TransactionCalls::create(path, flags, mode);
  }
  int fchmod(int descriptor, mode_t mode) const override {
    return fails("fchmod") ? -1 : TransactionCalls::fchmod(descriptor, mode);
  }
  long write(int descriptor, const void* buffer, std::size_t count) const override {
    if (fails("write nothing")) return 0;
    return fails("write") ? -1 : TransactionCalls::write(descriptor, buffer, count);
  }
  long copyRange(int from, int to, std::size_t count) const override {
    return fails("copy") ? -1 : TransactionCalls::copyRange(from, to, count);
  }
  int fsync(int descriptor) const override {
    struct ::stat status {};
    ::fstat(descriptor, &status);
    const bool failed = fails("fsync") || fails(S_ISDIR(status.st_mode) ? "fsync folder" : "fsync file");
    return failed ? -1 : TransactionCalls::fsync(descriptor);
  }
  int close(int descriptor) const override {
    const int result = TransactionCalls::close(descriptor);
    return fails("close") ? -1 : result;
  }
  int rename(const char* from, const char* to) const override {
    return fails("rename") ? -1 : TransactionCalls::rename(from, to);
  }
  int renameAt(int fromFolder, const char* from, int toFolder, const char* to) const override {
    return fails("rename") ? -1 : TransactionCalls::renameAt(fromFolder, from, toFolder, to);
  }
  int renameWithoutReplacing(const char* from, const char* to) const override {
    return fails("rename") ? -1 : TransactionCalls::renameWithoutReplacing(from, to);
  }

private:
  bool fails(const char* step) const {
    std::lock_guard hold(lock_);
    if (step_ != step) return false;
    errno = error_;
    return true;
  }

  mutable std::mutex lock_;
  std::string step_;
  int error_;
};

}  // namespace VorellTest
