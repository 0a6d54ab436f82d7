#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace VorellTest {

// A child process that works and tells the test how far it got, a line at a time on a pipe,
// until the test kills it with SIGKILL at a moment of its choosing.
class KilledChild {
public:
  // The child runs `work` with the pipe's writing end; work never returns.
  explicit KilledChild(const std::function<void(int report)>& work) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ends[0]);
      work(ends[1]);
      ::_exit(0);
    }
    ::close(ends[1]);
    report_ = ends[0];
  }
  ~KilledChild() {
    if (child_ > 0 && !reaped_) kill();
    if (report_ >= 0) ::close(report_);
  }
  KilledChild(const KilledChild&) = delete;
  KilledChild& operator=(const KilledChild&) = delete;

  bool started() const { return child_ > 0 && report_ >= 0; }

  // Waits for the next line the child tells; false when it ended first.
  bool waitForLine() {
    char letter = 0;
    while (::read(report_, &letter, 1) == 1) {
      if (letter == '\n') return true;
    }
    return false;
  }

  // Kills the child and waits for it; its wait status.
  int kill() {
    ::kill(child_, SIGKILL);
    int status = 0;
    ::waitpid(child_, &status, 0);
    reaped_ = true;
    return status;
  }

  // After the kill: the number on the last whole line it told since the last line waited for,
  // or -1 when it told none.
  long long lastNumber() {
    std::string text;
    char buffer[4096];
    for (;;) {
      const auto count = ::read(report_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    long long last = -1;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      last = std::stoll(text.substr(start, end - start));
      start = end + 1;
    }
    return last;
  }

private:
  pid_t child_ = -1;
  int report_ = -1;
  bool reaped_ = false;
};

// Tells the parent one line from inside a KilledChild's work; a child that cannot tell ends.
inline void tellParent(int report, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(report, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(4);
}

}  // namespace VorellTest
