#include "VorellApp/Welcome/RowBands.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Vorell::RowBands {

namespace {

// The bands of one call, taken by whichever thread comes first.
struct Work {
  Work(int bandCount, const std::function<void(int)>& painter) : count(bandCount), paint(painter) {}
  void takeBands() {
    for (int index = next++; index < count; index = next++) paint(index);
  }
  const int count;
  const std::function<void(int)>& paint;
  std::atomic<int> next = 0;
};

// One thread that shares the bands of each call, kept for the program's life.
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

  void share(Work& work, const cpu_set_t& processors) {
    // One caller at a time has the helper.
    std::lock_guard calling(calling_);
    // Honours a narrower set of processors the caller was given since the last call.
    if (std::memcmp(&processors, &processors_, sizeof processors) != 0) {
      processors_ = processors;
      pthread_setaffinity_np(thread_.native_handle(), sizeof processors, &processors);
    }
    {
      std::lock_guard lock(mutex_);
      offered_ = &work;
    }
    wake_.notify_one();
    work.takeBands();
    std::unique_lock lock(mutex_);
    // A helper that has not woken yet is not waited for: the work is taken back.
    if (offered_ == &work) {
      offered_ = nullptr;
      return;
    }
    done_.wait(lock, [this] { return taken_ == nullptr; });
  }

private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return offered_ != nullptr || ending_; });
      if (ending_) return;
      Work* work = offered_;
      taken_ = work;
      offered_ = nullptr;
      lock.unlock();
      work->takeBands();
      lock.lock();
      taken_ = nullptr;
      done_.notify_one();
    }
  }

  std::mutex calling_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Work* offered_ = nullptr;
  Work* taken_ = nullptr;
  bool ending_ = false;
  cpu_set_t processors_{};
  std::thread thread_;
};

}  // namespace

std::vector<QRegion> bands(const QRegion& region, int bandHeight) {
  const QRect bounds = region.boundingRect();
  if (bounds.isEmpty()) return {};
  if (bandHeight <= 0) return {region};
  std::vector<QRegion> cut;
  for (int top = bounds.top(); top <= bounds.bottom(); top += bandHeight) {
    QRegion band = region & QRect(bounds.left(), top, bounds.width(), bandHeight);
    if (!band.isEmpty()) cut.push_back(std::move(band));
  }
  return cut;
}

void paintShared(int count, const std::function<void(int index)>& paint) {
  if (count <= 0) return;
  Work work(count, paint);
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (count == 1 || sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
    work.takeBands();
    return;
  }
  static Helper helper;
  helper.share(work, processors);
}

}  // namespace Vorell::RowBands
