/*
 * Looks up the accessibility elements under a point without blocking the caller. locate queues a
 * request together with the monitor layout of that moment, one worker thread takes requests from
 * the front, and each answer is handed to runAfterDelay. A second implementation answers every
 * request with an empty list.
 */
#include "VorellApp/Capture/ElementLocator.h"

#include "VorellApp/Timing/RunAfterDelay.h"

#include "VorellPlatform/Accessibility/AccessibleElements.h"
#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/X11Display.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Vorell {

namespace {

class NothingFound final : public ElementLocator {
public:
  void locate(std::int32_t, const QPointF&, Completion completion) override {
    // Answered on a later turn of the loop, as a real lookup would be.
    runAfterDelay(0, [completion = std::move(completion)] { completion({}); });
  }
};

// Accessibility requests can block for as long as an application takes to answer, so
// they run one at a time on a thread of their own, and the answers come back to the
// main thread in the order asked.
class AccessibilityLocator final : public ElementLocator {
public:
  explicit AccessibilityLocator(SpaceSource space) : space_(std::move(space)) {}

  // The flag is set under the mutex so the worker cannot miss it between testing its condition and
  // going to sleep. The join waits for a lookup in progress and must end before the members serve
  // uses are destroyed; requests still queued are dropped unanswered.
  ~AccessibilityLocator() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

  void locate(std::int32_t processIdentifier, const QPointF& point, Completion completion) override {
    // Asked here, on the caller's thread, so the worker never calls space_.
    auto space = space_ ? space_() : std::nullopt;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(Request{processIdentifier, point, std::move(space), std::move(completion)});
      // The thread starts with the first request, so a locator that is never asked costs none.
      if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
    }
    wake_.notify_one();
  }

private:
  struct Request {
    std::int32_t processIdentifier;
    QPointF point;
    std::optional<ScreenSpace> space;
    Completion completion;
  };

  void serve() {
    VorellPlatform::AccessibleElements elements;
    for (;;) {
      Request request;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
        if (stopping_) return;
        request = std::move(requests_.front());
        requests_.pop_front();
      }
      // The lock is released by now, so a slow application does not hold up locate. Without a
      // monitor layout the chain stays empty, but the completion is still posted.
      std::vector<ElementCandidate> chain;
      if (request.space) {
        chain = elements.elementChain(request.processIdentifier, request.space->rootPoint(request.point));
        for (auto& candidate : chain) candidate.frame = request.space->globalRect(candidate.frame.toRect());
      }
      // The posted answer owns its completion and chain and refers to nothing in the locator.
      runAfterDelay(0, [completion = std::move(request.completion), chain = std::move(chain)] { completion(chain); });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> requests_;
  bool stopping_ = false;
  std::thread worker_;
  SpaceSource space_;
};

}  // namespace

std::unique_ptr<ElementLocator> ElementLocator::findingNothing() {
  return std::make_unique<NothingFound>();
}

ElementLocator::SpaceSource ElementLocator::liveSpace() {
  return []() -> std::optional<ScreenSpace> {
    const auto display = VorellPlatform::X11Display::shared();
    if (!display) return std::nullopt;
    return VorellPlatform::currentScreenSpace(*display);
  };
}

std::unique_ptr<ElementLocator> ElementLocator::accessibility(SpaceSource space) {
  return std::make_unique<AccessibilityLocator>(std::move(space));
}

}  // namespace Vorell
