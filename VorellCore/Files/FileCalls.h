#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace Vorell {

// The file calls of a read, replaceable so that tests can make them fail or race.
class FileCalls {
public:
  virtual ~FileCalls() = default;
  // Each returns what the system call returns and leaves errno set on failure.
  virtual int stat(const char* path, struct ::stat* status) const;
  virtual int open(const char* path, int flags) const;
  virtual int fstat(int descriptor, struct ::stat* status) const;
  virtual long pread(int descriptor, void* buffer, std::size_t count, std::int64_t offset) const;
  virtual int lstat(const char* path, struct ::stat* status) const;

  static const FileCalls& system();
};

}  // namespace Vorell
