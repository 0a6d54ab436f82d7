#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace VorellTest {

using BenchmarkClock = std::chrono::steady_clock;

inline double millisecondsBetween(BenchmarkClock::time_point from, BenchmarkClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Serves the benchmark's own events until the condition holds; false when it did not in time.
// It waits between looks rather than spinning: a spinning harness takes a core from the program
// it measures. The tick wakes it every millisecond for what no event announces (a file, another
// process, the server's pixels).
template <typename Condition>
bool poll(Condition condition, int milliseconds = 20000) {
  const auto deadline = BenchmarkClock::now() + std::chrono::milliseconds(milliseconds);
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(1);
  while (!condition()) {
    if (BenchmarkClock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The processor time a process has used so far (all its threads), in milliseconds, from the
// kernel's accounts; zero when they cannot be read.
inline double processorMilliseconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
    if (index == 15) break;
  }
  return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

}  // namespace VorellTest
