/*
 * Lets a second launch ask the running copy to come forward, over a local stream socket with one
 * line each way. The asking side connects, checks who listens, sends the request and waits for the
 * exact answer. The listening side accepts without blocking and keeps a `Caller` for each
 * connection until its line is complete, it closes, it sends too much or its time is up. Each of
 * these ends goes through `dropCaller`, which keeps notifier, timer and descriptor together. The
 * listener's work is driven by Qt's event loop, while the asking side blocks its thread.
 */
#include "VorellPlatform/Instance/RunningCopyListener.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace VorellPlatform {
namespace {

// Both sides compare whole lines, the newline included, so the two texts must stay the same in
// every copy that may meet another.
constexpr const char* request = "come forward\n";
constexpr const char* answer = "ok\n";
// Callers served at once; further ones are closed as soon as they are accepted.
constexpr std::size_t callerLimit = 8;
constexpr int callerMilliseconds = 2000;

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path must fit with its closing zero byte, which the copy below takes along. A longer path
  // is refused rather than cut, as a cut one would name another file.
  if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

sockaddr* asSocketAddress(sockaddr_un& address) {
  return reinterpret_cast<sockaddr*>(&address);
}

// Only a process of this same user may ask, and only such a process is believed.
std::optional<ucred> peerOfSameUser(int descriptor) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) {
    return std::nullopt;
  }
  if (peer.uid != ::geteuid()) return std::nullopt;
  return peer;
}

// Empty when the link cannot be read; the caller still reports the copy by its process number.
std::string programPathOf(pid_t process) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", error);
  return error ? std::string() : path.string();
}

bool isPrivateFolder(const std::filesystem::path& folder) {
  struct stat status {};
  // `lstat` does not follow links, so a symbolic link to a folder is refused.
  if (::lstat(folder.c_str(), &status) != 0) return false;
  // No permission for group or others may be set: 0700 passes, while 0750 leaves 050 and fails.
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// Reads until the line ends, the peer closes or the time runs out.
std::string readLine(int descriptor, int milliseconds, std::size_t limit) {
  std::string received;
  // One deadline for the whole line, on a clock that does not jump, so a peer that sends byte by
  // byte cannot stretch the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (received.find('\n') == std::string::npos && received.size() < limit) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{descriptor, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[32];
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

}  // namespace

std::filesystem::path runningCopySocketPath(const std::filesystem::path& lockFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The variable counts only as an absolute path, since a relative one would mean different places
  // for copies started in different folders.
  if (runtime && runtime[0] == '/' && isPrivateFolder(runtime)) {
    return std::filesystem::path(runtime) / "vorell-instance.socket";
  }
  return lockFolder / "instance.socket";
}

std::optional<RunningCopy> askRunningCopyToComeForward(const std::filesystem::path& socketPath, int connectAttempts,
                                                       int answerMilliseconds) {
  auto address = socketAddress(socketPath);
  if (!address) return std::nullopt;

  Vorell::FileDescriptor descriptor;
  // The holder may still be starting: its socket comes a moment after its lock.
  for (int attempt = 0; attempt < std::max(connectAttempts, 1); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Each attempt gets a fresh socket, as one whose connection failed is not to be relied on for
    // another try.
    descriptor.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!descriptor.isOpen()) return std::nullopt;
    if (::connect(descriptor.get(), asSocketAddress(*address), sizeof *address) == 0) break;
    const int error = errno;
    descriptor.reset();
    // Worth another try: no socket file yet, a file nobody listens on, a full queue, or an
    // interrupted call. Other errors would not pass by waiting.
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR) return std::nullopt;
  }
  if (!descriptor.isOpen()) return std::nullopt;

  std::optional<RunningCopy> found;
  // The peer is checked before anything is sent, and its process number comes from the kernel, not
  // from the answer.
  if (auto peer = peerOfSameUser(descriptor.get())) {
    const std::size_t length = std::strlen(request);
    // Without `MSG_NOSIGNAL`, a peer that has already closed would end this process with SIGPIPE.
    if (::send(descriptor.get(), request, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length) &&
        readLine(descriptor.get(), answerMilliseconds, 16) == answer) {
      found = RunningCopy{peer->pid, programPathOf(peer->pid)};
    }
  }
  return found;
}

// One accepted connection and what it has sent so far. The notifier and the timer are children of
// the listener, so `dropCaller` has to dispose of them; the descriptor goes with the struct.
struct RunningCopyListener::Caller {
  Vorell::FileDescriptor descriptor;
  QSocketNotifier* notifier = nullptr;
  QTimer* deadline = nullptr;
  std::string received;
};

RunningCopyListener::RunningCopyListener(std::function<void()> onComeForward, QObject* parent)
    : QObject(parent), onComeForward_(std::move(onComeForward)) {}

RunningCopyListener::~RunningCopyListener() {
  while (!callers_.empty()) dropCaller(callers_.back().get());
  // The socket file is removed only if this object was listening, so one that never got that far
  // leaves another's file alone.
  if (descriptor_.isOpen()) {
    descriptor_.reset();
    ::unlink(path_.c_str());
  }
}

bool RunningCopyListener::listen(const std::filesystem::path& socketPath) {
  if (descriptor_.isOpen()) return false;
  auto address = socketAddress(socketPath);
  if (!address) return false;
  // Non-blocking, because `acceptCallers` accepts until nothing is waiting and must then return to
  // the event loop.
  Vorell::FileDescriptor descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!descriptor.isOpen()) return false;
  ::unlink(socketPath.c_str());
  // Made user-only from the start; the peer check on every caller is the real guard.
  const mode_t previousMask = ::umask(077);
  // The mask belongs to the whole process, so it is put back right after `bind` has made the file.
  const bool bound = ::bind(descriptor.get(), asSocketAddress(*address), sizeof *address) == 0;
  ::umask(previousMask);
  if (!bound || ::listen(descriptor.get(), 8) != 0) return false;
  // The members change only after everything has worked, so a failed call can be repeated.
  descriptor_ = std::move(descriptor);
  path_ = socketPath;
  notifier_ = new QSocketNotifier(descriptor_.get(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptCallers(); });
  return true;
}

void RunningCopyListener::acceptCallers() {
  for (;;) {
    Vorell::FileDescriptor descriptor(::accept4(descriptor_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!descriptor.isOpen()) {
      if (errno == EINTR) continue;
      return;
    }
    if (!peerOfSameUser(descriptor.get()) || callers_.size() >= callerLimit) continue;
    auto caller = std::make_unique<Caller>();
    // The callbacks keep this plain pointer. It stays valid when `callers_` grows, because the
    // vector moves the owning pointers and not the callers.
    Caller* raw = caller.get();
    raw->descriptor = std::move(descriptor);
    raw->notifier = new QSocketNotifier(raw->descriptor.get(), QSocketNotifier::Read, this);
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    // A caller that says nothing is not kept waiting for.
    raw->deadline = new QTimer(this);
    raw->deadline->setSingleShot(true);
    connect(raw->deadline, &QTimer::timeout, this, [this, raw] { dropCaller(raw); });
    raw->deadline->start(callerMilliseconds);
    callers_.push_back(std::move(caller));
  }
}

// Takes all that has arrived and keeps it across calls, so "come for" and a later "ward\n" still
// make one request.
void RunningCopyListener::readFrom(Caller* caller) {
  char buffer[32];
  for (;;) {
    ssize_t count = ::read(caller->descriptor.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Nothing more for now; the notifier calls again when there is, unless the deadline comes
    // first.
    if (count < 0 && errno == EAGAIN) return;
    if (count <= 0) {
      dropCaller(caller);
      return;
    }
    caller->received.append(buffer, static_cast<std::size_t>(count));
    auto end = caller->received.find('\n');
    if (end != std::string::npos) {
      // Only the first line is compared; bytes after its newline are ignored.
      const bool asked = caller->received.substr(0, end + 1) == request;
      if (asked) {
        ::send(caller->descriptor.get(), answer, std::strlen(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
        ++answered_;
      }
      dropCaller(caller);
      // Called last, when the caller is already gone: the callback may take long or run an event
      // loop, and nothing of the connection is touched after it.
      if (asked && onComeForward_) onComeForward_();
      return;
    }
    // 64 bytes without a newline cannot become the 13-byte request, so the caller is dropped
    // instead of being stored further.
    if (caller->received.size() >= requestLimit) {
      dropCaller(caller);
      return;
    }
  }
}

void RunningCopyListener::dropCaller(Caller* caller) {
  auto found =
      std::find_if(callers_.begin(), callers_.end(), [caller](const auto& held) { return held.get() == caller; });
  // A caller already dropped is not found. The search compares addresses without reading through
  // the pointer.
  if (found == callers_.end()) return;
  // Notifier and timer are silenced before the caller is erased, since their callbacks hold its
  // address.
  caller->notifier->setEnabled(false);
  // Deleted later, because this may be running inside the notifier's or the timer's own signal.
  caller->notifier->deleteLater();
  caller->deadline->stop();
  caller->deadline->deleteLater();
  // Erasing the caller closes its connection.
  callers_.erase(found);
}

}  // namespace VorellPlatform
