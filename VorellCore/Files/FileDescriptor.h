#pragma once

#include <utility>

namespace Vorell {

// An open file descriptor that closes itself. Every descriptor this program keeps is held by
// one, so that none is left open on an early return and none is closed twice.
class FileDescriptor {
public:
  FileDescriptor() = default;
  // Takes the descriptor over; a negative one holds nothing.
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // The descriptor, or -1 when none is held.
  int get() const { return descriptor_; }
  bool isOpen() const { return descriptor_ >= 0; }
  // Hands the descriptor on without closing it.
  int release() { return std::exchange(descriptor_, -1); }
  // Closes the descriptor held and holds `descriptor` instead. The close's own error is not
  // seen here: a writer that must know its data arrived flushes it first, or closes through its
  // file calls.
  void reset(int descriptor = -1);

private:
  int descriptor_ = -1;
};

}  // namespace Vorell
