#pragma once

#include "VorellPlatform/Process/PictureMemory.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace VorellPlatform {

// The memory of the last picture, kept a short while after the picture is gone, so that a
// capture soon after reads the screen into memory already in hand. Fresh memory costs a
// page fault on its first touch, and far more on virtual machines that hand freed memory
// back to their host at once: there a 4K screen's worth takes longer to touch than the
// screen takes to read. Only one picture's memory is kept, and never for long.
class SpareMemory {
public:
  explicit SpareMemory(std::chrono::milliseconds keptFor);
  ~SpareMemory();
  SpareMemory(const SpareMemory&) = delete;
  SpareMemory& operator=(const SpareMemory&) = delete;

  // The one every screen grab of the program shares.
  static std::shared_ptr<SpareMemory> shared();

  // Memory for at least `size` bytes: the kept memory when it is large enough, fresh memory
  // otherwise (none when the system refuses it). Kept memory holds the last picture's
  // bytes, not zeros.
  std::shared_ptr<PictureMemory> take(std::size_t size);
  // Keeps the memory for `keptFor`, unless the memory kept already is larger.
  void keep(std::shared_ptr<PictureMemory> memory);
  // The size of the memory kept now, zero when none is.
  std::size_t keptSize() const;

private:
  void giveBackWhenDue(std::stop_token stop);

  const std::chrono::milliseconds keptFor_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::shared_ptr<PictureMemory> kept_;
  std::chrono::steady_clock::time_point due_;
  std::jthread giver_;
};

}  // namespace VorellPlatform
