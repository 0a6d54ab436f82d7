#pragma once

#include "VorellCore/Files/TransactionCalls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

namespace VorellTest {

// Fails one named step of a file transaction with the given errno: "create" (a file),
// "open folder", "fchmod", "write", "write nothing" (a write that takes no byte), "fsync"
// (either), "fsync file", "fsync folder", "close" (after closing) or "rename".
class FailingCalls : public Vorell::TransactionCalls {
public:
  FailingCalls(std::string step, int error) : step_(std::move(step)), error_(error) {}
  int create(const char* path, int flags, mode_t mode) const override {
    const bool folder = (flags & O_DIRECTORY) != 0;
    return fails(folder ? "open folder" : "create") ? -1 : TransactionCalls::create(path, flags, mode);
  }
  int fchmod(int descriptor, mode_t mode) const override {
    return fails("fchmod") ? -1 : TransactionCalls::fchmod(descriptor, mode);
  }
  long write(int descriptor, const void* buffer, std::size_t count) const override {
    if (step_ == "write nothing") return 0;
    return fails("write") ? -1 : TransactionCalls::write(descriptor, buffer, count);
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

private:
  bool fails(const char* step) const {
    if (step_ != step) return false;
    errno = error_;
    return true;
  }
  std::string step_;
  int error_;
};

}  // namespace VorellTest
