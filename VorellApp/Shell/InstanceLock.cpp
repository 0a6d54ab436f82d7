/*
 * Lets one copy run at a time by means of an flock on a file in the user's data folder.
 * acquireInstanceLock tries the lock several times with pauses; if it stays held, it asks the
 * running copy to come forward and gives way when another process answers. When the lock cannot be
 * made, or is held but nobody answers, the program goes on with an empty InstanceLock and an error
 * in the log.
 */
#include "VorellApp/Shell/InstanceLock.h"

#include "VorellCore/Log/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace Vorell {
namespace {

const std::string couldNotBeMade = "the lock that keeps a second Vorell out could not be made (";
const std::string goesOnWithout = "); Vorell goes on without it";

std::string ownProgramPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("an unknown place") : path.string();
}

}  // namespace

// With XDG_DATA_HOME unset or relative and HOME at /home/u, this gives
// /home/u/.local/share/vorell/instance.lock.
std::optional<std::filesystem::path> instanceLockURL() {
  std::filesystem::path dataHome;
  // Only an absolute folder counts, as the desktop's folder rules say.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    dataHome = data;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return dataHome / "vorell" / "instance.lock";
}

// Three results: a lock with its descriptor when it was taken, an empty InstanceLock when it could
// not be made, and nullopt only when another holder has it. Only nullopt makes the caller try
// again.
std::optional<InstanceLock> tryInstanceLock(const std::filesystem::path& lockFile) {
  const auto folder = lockFile.parent_path();
  std::error_code ignored;
  // A failure here shows as the open's failure below.
  if (std::filesystem::create_directories(folder, ignored)) ::chmod(folder.c_str(), 0700);

  // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the lock
  // after this one ends.
  FileDescriptor descriptor(::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!descriptor.isOpen()) {
    logError(couldNotBeMade + "the file could not be opened, error " + std::to_string(errno) + goesOnWithout);
    return InstanceLock();
  }
  // The lock hangs on the open descriptor, not on the file's existence, so a file left behind
  // keeps no one out.
  if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) == 0) return InstanceLock(std::move(descriptor));

  // Kept before the reset, since closing the descriptor may change errno.
  const int error = errno;
  descriptor.reset();
  if (error == EWOULDBLOCK) return std::nullopt;
  logError(couldNotBeMade + "the file could not be locked, error " + std::to_string(error) + goesOnWithout);
  return InstanceLock();
}

InstanceLockWaiting InstanceLockWaiting::forLockFile(const std::filesystem::path& lockFile) {
  const auto socketPath = VorellPlatform::runningCopySocketPath(lockFile.parent_path());
  return InstanceLockWaiting{[] { std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds)); },
                             [socketPath] { return VorellPlatform::askRunningCopyToComeForward(socketPath); },
                             [] { std::exit(0); }};
}

InstanceLock acquireInstanceLock(const std::optional<std::filesystem::path>& lockFile) {
  // The empty waiting is not used: the other overload returns early without a lock file.
  if (!lockFile) return acquireInstanceLock(lockFile, InstanceLockWaiting{});
  return acquireInstanceLock(lockFile, InstanceLockWaiting::forLockFile(*lockFile));
}

InstanceLock acquireInstanceLock(const std::optional<std::filesystem::path>& lockFile,
                                 const InstanceLockWaiting& waiting) {
  // Without a home there is nowhere to keep the lock; running without it beats not running.
  if (!lockFile) {
    logError(couldNotBeMade + "no folder for it could be found" + goesOnWithout);
    return InstanceLock();
  }
  const pid_t ownProcess = ::getpid();

  // The first try comes on top of the retries: 3 retries would mean four tries with three pauses,
  // and none after the last.
  for (int attempt = 0; attempt <= InstanceLockWaiting::retries; ++attempt) {
    if (auto lock = tryInstanceLock(*lockFile)) return std::move(*lock);
    if (attempt < InstanceLockWaiting::retries && waiting.pause) waiting.pause();
  }

  // An answer carrying this process's own id does not count as another copy.
  if (auto other = waiting.askRunningCopy ? waiting.askRunningCopy() : std::nullopt;
      other && other->processIdentifier != ownProcess) {
    // Only the system log: the running copy's log file is not this copy's to touch.
    logToSystemOnly("another Vorell holds the lock (process " + std::to_string(other->processIdentifier) + " at " +
                    (other->programPath.empty() ? std::string("an unknown place") : other->programPath) +
                    "); this one, process " + std::to_string(ownProcess) + " at " + ownProgramPath() +
                    ", gives way to it");
    // The usual giveWay exits the process; the return after it matters only for one that comes
    // back.
    if (waiting.giveWay) waiting.giveWay();
    return InstanceLock();
  }
  logError(
      "the lock that keeps a second Vorell out is held, and no Vorell could be found running; Vorell goes on "
      "without it");
  return InstanceLock();
}

}  // namespace Vorell
