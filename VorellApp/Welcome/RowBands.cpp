#include "VorellApp/Welcome/RowBands.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Vorell::RowBands {

namespace {

// One thread that runs the second part of each call, kept for the program's life.
class Helper {
public:
  Helper() : thread_([this] { serve(); }) {}
  ~Helper() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void run(const std::function<void(int)>& paint, const cpu_set_t& processors) {
    // One caller at a time has the helper.
    std::lock_guard calling(calling_);
    // Honours a narrower set of processors the caller was given since the last call.
    if (std::memcmp(&processors, &processors_, sizeof processors) != 0) {
      processors_ = processors;
      pthread_setaffinity_np(thread_.native_handle(), sizeof processors, &processors);
    }
    {
      std::lock_guard lock(mutex_);
      job_ = &paint;
    }
    wake_.notify_one();
    paint(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return job_ == nullptr; });
  }

private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return job_ != nullptr || ending_; });
      if (ending_) return;
      const std::function<void(int)>* job = job_;
      lock.unlock();
      (*job)(1);
      lock.lock();
      job_ = nullptr;
      done_.notify_one();
    }
  }

  std::mutex calling_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  bool ending_ = false;
  cpu_set_t processors_{};
  std::thread thread_;
};

}  // namespace

std::pair<QRegion, QRegion> split(const QRegion& region, int bandHeight) {
  const QRect bounds = region.boundingRect();
  if (bounds.isEmpty() || bandHeight <= 0) return {region, QRegion()};
  QRegion first;
  QRegion second;
  bool firstsTurn = true;
  for (int top = bounds.top(); top <= bounds.bottom(); top += bandHeight, firstsTurn = !firstsTurn) {
    const QRegion band = region & QRect(bounds.left(), top, bounds.width(), bandHeight);
    (firstsTurn ? first : second) += band;
  }
  return {first, second};
}

void inParallel(const std::function<void(int part)>& paint) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
    paint(0);
    paint(1);
    return;
  }
  static Helper helper;
  helper.run(paint, processors);
}

}  // namespace Vorell::RowBands
