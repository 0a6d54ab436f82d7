#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

// The state of a quit attempt, safe against repeated requests, stale callbacks and menus
// open at the time. Every attempt has a number; each deferred step carries the number it was
// made for and does nothing once the attempt it belongs to has moved on, or once this object
// is gone. Main thread only.
class AppTermination {
public:
  // Runs a block at the next turn of the main loop, never inline.
  using Schedule = std::function<void(std::function<void()>)>;
  using Reply = std::function<void(bool terminate)>;
  // A step that is told to go on (at most once).
  using Prepare = std::function<void(std::function<void()> goOn)>;
  // A question whose answer (true: the quit may go on) counts at most once.
  using Ask = std::function<void(std::function<void(bool)> answer)>;
  using IsReady = std::function<bool()>;

  struct ReadinessWait {
    std::uint64_t sequence = 0;
    std::function<void()> resume;
  };

  explicit AppTermination(Schedule schedule);
  ~AppTermination();
  AppTermination(const AppTermination&) = delete;
  AppTermination& operator=(const AppTermination&) = delete;

  // A quit attempt is under way: the system has been told that the answer comes later.
  bool waiting = false;
  // A terminate request has been queued on the main loop and not yet issued.
  bool queued = false;
  // True only while a queued terminate request is being issued.
  bool enteringFromRunLoop = false;
  // The number of the current attempt; raised whenever one is queued, begun, finished or cancelled.
  std::uint64_t sequence = 0;
  // The answer to the pending terminate request.
  Reply pendingReply;
  // The quit stopped a running recording (set and cleared by the delegate).
  bool recordingStoppedForQuit = false;
  // A step parked until the application is ready.
  std::optional<ReadinessWait> readinessWait;

  bool underWay() const { return waiting || queued; }

  // With a quit already waiting or queued, only `surface` is called; otherwise the request is
  // queued and `terminate` runs from the main loop.
  void queueTerminate(std::function<void()> surface, std::function<void()> terminate);
  void runQueued(std::uint64_t number, const std::function<void()>& terminate);
  // Begins waiting for the steps: prepare (optional), ask, then the readiness test; the reply
  // gets the final answer.
  void beginWaiting(Reply reply, Prepare prepare, Ask ask, IsReady isReady);
  void runSteps(std::uint64_t number, Prepare prepare, Ask ask, IsReady isReady);
  void finish(bool answer);
  void cancel();
  void parkUntilReady(std::function<void()> resume);
  void readinessChanged(bool ready);

private:
  // Schedules a block that runs only while this object lives.
  void later(std::function<void(AppTermination&)> block);

  Schedule schedule_;
  std::shared_ptr<AppTermination*> self_;
};

}  // namespace Vorell
