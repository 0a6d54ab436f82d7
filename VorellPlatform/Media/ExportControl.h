#pragma once

#include "VorellCore/Video/MediaFailure.h"
#include "VorellPlatform/Media/MovieExport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace VorellPlatform {

// What the threads of one export share: whether to stop, the first failure, and the progress.
struct MovieExport::Control {
  std::atomic<bool> cancelled = false;
  std::atomic<bool> stopping = false;
  std::atomic<double> progress = 0;
  // Picture packets written as they came from the source.
  std::atomic<std::int64_t> copiedPictures = 0;
  // Called from one thread at a time: the thread that writes the file.
  std::function<void(double)> onProgress;

  // The first failure is the one that counts; the others follow from it.
  void fail(Vorell::MediaFailure failure) {
    {
      std::lock_guard guard(lock);
      if (!failure_) failure_ = failure;
    }
    stop();
  }
  void stop() {
    std::lock_guard guard(lock);
    stopping = true;
    if (onStop) onStop();
  }
  // What wakes the threads of the export when it stops; called at once when it already has.
  void setOnStop(std::function<void()> wake) {
    std::lock_guard guard(lock);
    onStop = std::move(wake);
    if (stopping && onStop) onStop();
  }
  bool isStopping() const { return stopping || cancelled; }
  // Joining the source's packets with new ones turned out unsafe part way: the threads stop
  // and the export begins again, encoding every picture. Nothing when stopping already.
  void abandonJoining() {
    {
      std::lock_guard guard(lock);
      if (stopping) return;
      joiningAbandoned_ = true;
    }
    stop();
  }
  // Whether joining was abandoned; if so, the export may run again from the start.
  bool beginAgainAfterJoining() {
    std::lock_guard guard(lock);
    if (!joiningAbandoned_ || cancelled) return false;
    joiningAbandoned_ = false;
    stopping = false;
    failure_.reset();
    onStop = nullptr;
    copiedPictures = 0;
    return true;
  }
  std::optional<Vorell::MediaFailure> failure() {
    std::lock_guard guard(lock);
    if (cancelled) return Vorell::MediaFailure::cancelled();
    return failure_;
  }
  // Reports a new share when it moved on by a little, so that a listener is not flooded.
  void report(double share) {
    const double previous = progress.load();
    if (share <= previous) return;
    progress = share;
    if (onProgress && (share >= 1 || share - reported >= 0.005)) {
      reported = share;
      onProgress(share);
    }
  }

private:
  std::mutex lock;
  std::function<void()> onStop;
  std::optional<Vorell::MediaFailure> failure_;
  bool joiningAbandoned_ = false;
  double reported = 0;
};

}  // namespace VorellPlatform
