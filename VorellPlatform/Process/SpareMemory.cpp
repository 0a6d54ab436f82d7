#include "VorellPlatform/Process/SpareMemory.h"

#include <utility>

namespace VorellPlatform {

namespace {

// Long enough for the next capture of a series, short enough that nothing screen-sized
// stays behind once the user has moved on.
constexpr std::chrono::seconds programKeepsFor{5};

}  // namespace

SpareMemory::SpareMemory(std::chrono::milliseconds keptFor)
    : keptFor_(keptFor), giver_([this](std::stop_token stop) { giveBackWhenDue(stop); }) {}

SpareMemory::~SpareMemory() {
  giver_.request_stop();
  giver_.join();
}

std::shared_ptr<SpareMemory> SpareMemory::shared() {
  static const auto spare = std::make_shared<SpareMemory>(programKeepsFor);
  return spare;
}

std::shared_ptr<PictureMemory> SpareMemory::take(std::size_t size) {
  {
    std::scoped_lock lock(mutex_);
    if (kept_ && kept_->size() >= size) return std::move(kept_);
  }
  return PictureMemory::make(size);
}

void SpareMemory::keep(std::shared_ptr<PictureMemory> memory) {
  if (!memory) return;
  std::shared_ptr<PictureMemory> dropped;
  {
    std::scoped_lock lock(mutex_);
    if (kept_ && kept_->size() > memory->size()) {
      dropped = std::move(memory);
    } else {
      dropped = std::exchange(kept_, std::move(memory));
    }
    due_ = std::chrono::steady_clock::now() + keptFor_;
  }
  changed_.notify_all();
  // Unmapped outside the lock, so that a grab asking meanwhile does not wait for it.
}

std::size_t SpareMemory::keptSize() const {
  std::scoped_lock lock(mutex_);
  return kept_ ? kept_->size() : 0;
}

void SpareMemory::giveBackWhenDue(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (!kept_) {
      changed_.wait(lock, stop, [this] { return kept_ != nullptr; });
      continue;
    }
    const auto due = due_;
    if (changed_.wait_until(lock, stop, due, [this, due] { return !kept_ || due_ != due; })) continue;
    std::shared_ptr<PictureMemory> given = std::move(kept_);
    lock.unlock();
    given.reset();
    lock.lock();
  }
}

}  // namespace VorellPlatform
