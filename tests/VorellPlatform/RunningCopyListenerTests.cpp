/*
 * Checks, over real Unix sockets in a temporary folder, how a running copy of the program is found
 * and asked to come forward, and where its socket is placed. The listener works on the main event
 * loop, so whileServing moves the asking side to another thread while this one handles events.
 * Requests go through askRunningCopyToComeForward or, where the exact bytes matter, through
 * sendRaw. A listener has to be listening before the asking starts. The socket path table changes
 * XDG_RUNTIME_DIR and puts it back, because the environment belongs to the whole process.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "VorellPlatform/Instance/RunningCopyListener.h"
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>

using VorellPlatform::askRunningCopyToComeForward;
using VorellPlatform::RunningCopy;
using VorellPlatform::RunningCopyListener;
using VorellTest::TemporaryFolder;

namespace {

// The listener answers on the main loop, so the asking runs on another thread.
template <typename Result>
Result whileServing(std::function<Result()> work) {
  auto pending = std::async(std::launch::async, std::move(work));
  QElapsedTimer clock;
  clock.start();
  // Each round handles events for at most 20 ms before looking again whether the work is done;
  // after 20 seconds in all the rounds stop.
  while (pending.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // An exception thrown by the work is thrown again here, so it surfaces on the test's own thread.
  return pending.get();
}

// Connects, sends the bytes and reads whatever comes back until the listener closes.
std::string sendRaw(const std::filesystem::path& path, const std::string& bytes) {
  int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short of the field, so the path stays
  // terminated; a longer path would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(descriptor);
    // A dropped request gives an empty answer, so a failed connection needs a text of its own to
    // be told apart from silence.
    return "<no connection>";
  }
  ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // The sending side is not shut down first, so the reading lasts until the listener closes. Zero
  // (closed) and a negative count (an error) both end it, and what arrived before is still
  // returned.
  std::string received;
  char buffer[64];
  ssize_t count;
  while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(count));
  ::close(descriptor);
  return received;
}

// Linux keeps a link to the running program here. Listener and asker share this process, so the
// answer must name this very file.
std::string programPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST(RunningCopyListenerTest, TheHolderAnswersAndComesForward) {
  TemporaryFolder folder;
  int requests = 0;
  RunningCopyListener listener([&] { ++requests; });
  ASSERT_TRUE(listener.listen(folder / "instance.socket"));

  auto found = whileServing<std::optional<RunningCopy>>(
      [&] { return askRunningCopyToComeForward(folder / "instance.socket", 1, 5000); });

  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->processIdentifier, ::getpid());
  EXPECT_EQ(found->programPath, programPath());
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(listener.answeredRequests(), 1);
  struct stat status {};
  ASSERT_EQ(::stat((folder / "instance.socket").c_str(), &status), 0);
  // The mask covers the group's and others' permission bits: 0600 leaves 0 and passes, 0644 leaves
  // 044 and fails.
  EXPECT_EQ(status.st_mode & 077, 0u);
}

// Without PrintTo a failing row would be printed with all its bytes, which for the endless line
// means more than the request limit.
struct RequestCase {
  const char* name;
  std::string bytes;
  std::string answer;
  int requests;
  friend void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.name; }
};

class RunningCopyRequestTest : public ::testing::TestWithParam<RequestCase> {};

// Only the one request is answered; anything else is dropped without a word.
TEST_P(RunningCopyRequestTest, AnswersOnlyTheOneRequest) {
  TemporaryFolder folder;
  int requests = 0;
  RunningCopyListener listener([&] { ++requests; });
  ASSERT_TRUE(listener.listen(folder / "s"));

  std::string answer = whileServing<std::string>([&] { return sendRaw(folder / "s", GetParam().bytes); });

  EXPECT_EQ(answer, GetParam().answer);
  EXPECT_EQ(requests, GetParam().requests);
}

// The request must be a whole line: one with more words or without its line end gets nothing. In
// the two rows named as closed, sendRaw still waits for the listener to close first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningCopyRequestTest,
    ::testing::Values(RequestCase{"request", "come forward\n", "ok\n", 1}, RequestCase{"otherWords", "quit\n", "", 0},
                      RequestCase{"requestWithMore", "come forward please\n", "", 0},
                      RequestCase{"requestUnfinishedThenClosed", "come forward", "", 0},
                      RequestCase{"endlessLine", std::string(RunningCopyListener::requestLimit + 10, 'x'), "", 0},
                      RequestCase{"nothingThenClosed", "", "", 0}),
    VorellTest::CaseName{});

TEST(RunningCopyListenerTest, NobodyListeningFindsNoCopy) {
  TemporaryFolder folder;

  // With no listener there is nothing to serve, so the call can run on this thread without the
  // event loop.
  auto found = askRunningCopyToComeForward(folder / "instance.socket", 2, 500);

  EXPECT_FALSE(found.has_value());
}

TEST(RunningCopyListenerTest, ASocketLeftByAnEndedCopyIsReplaced) {
  TemporaryFolder folder;
  const auto path = folder / "instance.socket";
  // What a copy that crashed leaves: a socket file nobody listens on.
  int leftOver = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // Binding creates the socket file and closing the descriptor does not remove it. A plain bind to
  // the same path would then fail because the address is in use.
  ASSERT_EQ(::bind(leftOver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(leftOver);
  int requests = 0;
  RunningCopyListener listener([&] { ++requests; });

  ASSERT_TRUE(listener.listen(path));
  auto found = whileServing<std::optional<RunningCopy>>([&] { return askRunningCopyToComeForward(path, 1, 5000); });

  EXPECT_TRUE(found.has_value());
  EXPECT_EQ(requests, 1);
}

TEST(RunningCopyListenerTest, AClosedListenerTakesItsSocketAway) {
  TemporaryFolder folder;
  {
    // The inner block ends the listener's life, so the check after it sees what its destructor
    // leaves.
    RunningCopyListener listener([] {});
    ASSERT_TRUE(listener.listen(folder / "s"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder / "s")));
  }

  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "s")));
}

// The states of XDG_RUNTIME_DIR to try: a folder of mode 0700, one of mode 0755, no variable at
// all, and a path that is not absolute.
enum class Runtime { privateFolder, sharedFolder, unset, relative };

struct SocketPlaceCase {
  const char* name;
  Runtime runtime;
  bool inRuntimeFolder;
  friend void PrintTo(const SocketPlaceCase& row, std::ostream* out) { *out << row.name; }
};

class RunningCopySocketPathTest : public ::testing::TestWithParam<SocketPlaceCase> {};

TEST_P(RunningCopySocketPathTest, UsesOnlyAPrivateRuntimeFolder) {
  TemporaryFolder folder;
  const auto runtime = folder / "runtime";
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), GetParam().runtime == Runtime::sharedFolder ? 0755 : 0700);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // The text is copied because changing the environment may invalidate the pointer getenv
  // returned. An empty optional remembers that the variable was not set, which differs from being
  // set to nothing.
  const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
  switch (GetParam().runtime) {
    case Runtime::unset:
      ::unsetenv("XDG_RUNTIME_DIR");
      break;
    case Runtime::relative:
      ::setenv("XDG_RUNTIME_DIR", "runtime", 1);
      break;
    default:
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      break;
  }

  auto path = VorellPlatform::runningCopySocketPath(folder / "lock");

  // Later tests in this process see the same environment, so the variable is set back or removed
  // again, whichever it was.
  savedValue ? ::setenv("XDG_RUNTIME_DIR", savedValue->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(path,
            GetParam().inRuntimeFolder ? runtime / "vorell-instance.socket" : folder / "lock" / "instance.socket");
}

INSTANTIATE_TEST_SUITE_P(Cases, RunningCopySocketPathTest,
                         ::testing::Values(SocketPlaceCase{"privateFolder", Runtime::privateFolder, true},
                                           SocketPlaceCase{"sharedFolder", Runtime::sharedFolder, false},
                                           SocketPlaceCase{"unset", Runtime::unset, false},
                                           SocketPlaceCase{"relative", Runtime::relative, false}),
                         VorellTest::CaseName{});

}  // namespace
