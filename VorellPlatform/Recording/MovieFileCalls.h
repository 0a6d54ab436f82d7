#pragma once

#include <cstddef>
#include <cstdint>

namespace VorellPlatform {

// The file calls of writing a movie, replaceable so that tests can make any of them fail
// (a full disk part way through a take). Each returns what the system call returns and
// leaves errno set on failure.
class MovieFileCalls {
public:
  virtual ~MovieFileCalls() = default;
  // A new file for writing only; fails when the name is taken.
  virtual int create(const char* path) const;
  virtual long pwrite(int descriptor, const void* buffer, std::size_t count, std::int64_t offset) const;
  virtual int ftruncate(int descriptor, std::int64_t length) const;
  virtual int close(int descriptor) const;
  virtual int unlink(const char* path) const;
  // Gives the file a new name; fails with EEXIST when a file has that name already.
  virtual int renameNoReplace(const char* from, const char* to) const;
  // Holds the writer's lock on its file, so that a sweep of leftovers passes it over.
  virtual bool lock(int descriptor) const;

  static const MovieFileCalls& system();
};

}  // namespace VorellPlatform
