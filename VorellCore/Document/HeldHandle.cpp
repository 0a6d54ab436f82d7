/*
 * Keeps a descriptor open on a file and asks the kernel for its present path, so the file can be
 * followed through renames and moves.
 */
#include "VorellCore/Document/HeldHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Vorell {

std::shared_ptr<const HeldHandle> HeldHandle::hold(const std::filesystem::path& url) {
  // O_PATH needs no read permission on the file itself.
  FileDescriptor descriptor(::open(url.c_str(), O_PATH | O_CLOEXEC));
  if (!descriptor.isOpen()) return nullptr;
  return std::shared_ptr<const HeldHandle>(new HeldHandle(std::move(descriptor)));
}

std::optional<std::filesystem::path> HeldHandle::resolve() const {
  struct ::stat status {};
  // With no links left, the path would name a deleted file.
  if (::fstat(descriptor_.get(), &status) != 0 || status.st_nlink == 0) return std::nullopt;
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor_.get());
  // readlink cuts silently, so a full buffer may be incomplete: 4096 bytes filled means retrying
  // with 8192.
  std::string target(4096, '\0');
  for (;;) {
    const auto length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  // Anything but an absolute path (a file outside this process's view of the tree) cannot be used.
  if (target.empty() || target.front() != '/') return std::nullopt;
  return std::filesystem::path(target);
}

}  // namespace Vorell
