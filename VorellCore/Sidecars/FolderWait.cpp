#include "VorellCore/Sidecars/FolderWait.h"

#include "VorellCore/Sidecars/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Vorell::SidecarFile {

FolderWait::FolderWait(std::filesystem::path folder, std::function<void()> free)
    : thread_([folder = std::move(folder), free = std::move(free)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any pause;
        auto interval = std::chrono::milliseconds(1);
        while (!stop.stop_requested()) {
          const FolderLock look(folder, std::chrono::milliseconds(0));
          if (look.held() || look.error() != EWOULDBLOCK) break;
          std::unique_lock hold(mutex);
          // Woken at once when the wait is stopped.
          pause.wait_for(hold, stop, interval, [] { return false; });
          interval = std::min(interval * 2, std::chrono::milliseconds(50));
        }
        if (!stop.stop_requested()) free();
      }) {}

// The thread is asked to stop and joined as it goes.
FolderWait::~FolderWait() = default;

}  // namespace Vorell::SidecarFile
