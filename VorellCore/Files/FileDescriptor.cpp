#include "VorellCore/Files/FileDescriptor.h"

#include <unistd.h>

namespace Vorell {

FileDescriptor::~FileDescriptor() {
  reset();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void FileDescriptor::reset(int descriptor) {
  // Never retried on EINTR: on Linux the descriptor is gone either way, and a retry could close
  // one another thread was just given.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

}  // namespace Vorell
