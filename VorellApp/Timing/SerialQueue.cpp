/*
 * One worker thread drains a deque that callers fill, with a single mutex guarding the deque, the
 * ending flag and the worker's id. Ending does not cut the work short: the worker leaves its loop
 * once the deque is empty too.
 */
#include "VorellApp/Timing/SerialQueue.h"

#include <pthread.h>

namespace Vorell {

// The thread's member is declared last, so the mutex and the deque exist before run touches them.
SerialQueue::SerialQueue(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  finish();
}

void SerialQueue::finish() {
  {
    std::lock_guard guard(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialQueue::post(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard guard(lock_);
    // Work the queue hands itself while it ends still runs: it finishes what is under way.
    if (ending_ && std::this_thread::get_id() != workerID_) return;
    work_.push_back(std::move(work));
  }
  changed_.notify_one();
}

void SerialQueue::run() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  {
    std::lock_guard guard(lock_);
    workerID_ = std::this_thread::get_id();
  }
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [&] { return ending_ || !work_.empty(); });
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    // Runs with the lock released, so the work may itself call post.
    next();
  }
}

}  // namespace Vorell
