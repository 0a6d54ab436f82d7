#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace VorellPlatform {

// Work handed from one thread to the next, at most `capacity` items waiting. The giver says
// when it is done; either side may call the whole thing off, which wakes every waiter.
template <typename Item>
class HandOver {
public:
  explicit HandOver(std::size_t capacity) : capacity_(capacity) {}

  // Waits for room; false when called off.
  bool give(Item item) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return stopped_ || items_.size() < capacity_; });
    if (stopped_) return false;
    items_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }

  // Nothing more will be given; what waits is still taken.
  void done() {
    std::lock_guard guard(lock_);
    done_ = true;
    changed_.notify_all();
  }

  void stop() {
    std::lock_guard guard(lock_);
    stopped_ = true;
    changed_.notify_all();
  }

  // Waits for the next item and leaves it in place; null when there is none to come.
  Item* next() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return stopped_ || done_ || !items_.empty(); });
    if (stopped_ || items_.empty()) return nullptr;
    return &items_.front();
  }

  // Takes the item `next` showed.
  Item take() {
    std::lock_guard guard(lock_);
    Item item = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return item;
  }

private:
  std::size_t capacity_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool done_ = false;
  bool stopped_ = false;
};

}  // namespace VorellPlatform
