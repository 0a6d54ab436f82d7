#include "VorellCore/Developer/CheckReport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Vorell {

CheckReport::CheckReport(const std::filesystem::path& file)
    : handle_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}

void CheckReport::say(const std::string& text) {
  const std::string line = text + "\n";
  std::lock_guard<std::mutex> held(lock_);
  if (!handle_.isOpen()) return;
  // One write carries the line; a short one (a full disk) is finished while the lock is held,
  // so lines from other threads never land inside it.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(handle_.get(), line.data() + written, line.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace Vorell
