#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Vorell {

// A thread of its own that runs the work handed to it one piece at a time, in the order given:
// whatever runs on it needs no lock. Work handed over after the queue began to end is dropped.
class SerialQueue {
public:
  // The name shows in the thread lists of debuggers and `top` (at most 15 bytes are kept).
  explicit SerialQueue(std::string name);
  // Runs what was handed over before, then ends the thread: see `finish`.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Any thread, the queue's own included: the work runs after everything handed over before.
  void post(std::function<void()> work);
  // From another thread: runs what was handed over before, and what that work hands the queue
  // in turn, then ends the thread. Work handed over from elsewhere from then on is dropped.
  void finish();

private:
  void run();

  std::string name_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;
  bool ending_ = false;
  std::thread::id workerID_;
  std::thread thread_;
};

}  // namespace Vorell
