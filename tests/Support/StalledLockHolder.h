#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace VorellTest {

// Another program that takes a folder's sidecar lock and is stopped while it holds it, as a
// program stalled in a debugger or swapped out would be. It lets go when it is continued.
class StalledLockHolder {
public:
  explicit StalledLockHolder(const std::filesystem::path& folder) {
    const char* path = folder.c_str();
    child_ = ::fork();
    if (child_ == 0) {
      // Only system calls between fork and exit: the parent has other threads.
      const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0) ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    int status = 0;
    stopped_ = child_ > 0 && ::waitpid(child_, &status, WUNTRACED) == child_ && WIFSTOPPED(status);
  }
  ~StalledLockHolder() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  StalledLockHolder(const StalledLockHolder&) = delete;
  StalledLockHolder& operator=(const StalledLockHolder&) = delete;

  // Whether it holds the lock and is stopped.
  bool holds() const { return stopped_; }
  // Continues it; it ends, and the lock goes with it.
  void goOn() const { ::kill(child_, SIGCONT); }

private:
  pid_t child_ = -1;
  bool stopped_ = false;
};

}  // namespace VorellTest
