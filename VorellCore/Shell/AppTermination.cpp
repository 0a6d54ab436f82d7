/*
 * Carries a quit request through deferred steps to a single yes or no. A queued request issues its
 * terminate call from the main loop; once beginWaiting has stored a reply, runSteps goes through
 * prepare, ask and the readiness test until finish hands that reply the answer. The steps share
 * the waiting and queued flags and the attempt number, and raising the number makes the steps
 * deferred under the old one do nothing. Deferred blocks reach the object through a weak pointer,
 * so they may outlive it.
 */
#include "VorellCore/Shell/AppTermination.h"

namespace Vorell {

namespace {

// A callback that acts at most once, however often it is called.
template <typename... Arguments>
std::function<void(Arguments...)> once(std::function<void(Arguments...)> body) {
  // The flag lives on the heap because std::function copies its target: all copies of one callback
  // share it and together act once.
  auto used = std::make_shared<bool>(false);
  return [used, body = std::move(body)](Arguments... arguments) {
    if (*used) return;
    *used = true;
    body(arguments...);
  };
}

}  // namespace

AppTermination::AppTermination(Schedule schedule)
    : schedule_(std::move(schedule)), self_(std::make_shared<AppTermination*>(this)) {}

AppTermination::~AppTermination() {
  *self_ = nullptr;
}

void AppTermination::later(std::function<void(AppTermination&)> block) {
  std::weak_ptr<AppTermination*> weak = self_;
  // The destructor nulls the inner pointer as well as dropping it, so a holder that has already
  // locked it still sees the object is gone.
  schedule_([weak, block = std::move(block)] {
    auto self = weak.lock();
    if (self && *self) block(**self);
  });
}

void AppTermination::queueTerminate(std::function<void()> surface, std::function<void()> terminate) {
  if (waiting || queued) {
    if (surface) surface();
    return;
  }
  queued = true;
  const std::uint64_t number = ++sequence;
  later([number, terminate = std::move(terminate)](AppTermination& termination) {
    termination.runQueued(number, terminate);
  });
}

void AppTermination::runQueued(std::uint64_t number, const std::function<void()>& terminate) {
  // The number differs when the attempt was cancelled or begun by other means since; the request
  // then lapses without a call.
  if (!queued || waiting || number != sequence) return;
  // Cleared before the call, so that a request made from inside terminate is queued anew instead
  // of merely surfacing.
  queued = false;
  enteringFromRunLoop = true;
  if (terminate) terminate();
  enteringFromRunLoop = false;
}

void AppTermination::beginWaiting(Reply reply, Prepare prepare, Ask ask, IsReady isReady) {
  waiting = true;
  queued = false;
  // A fresh number also voids a terminate request that is still queued.
  const std::uint64_t number = ++sequence;
  pendingReply = std::move(reply);
  later([number, prepare = std::move(prepare), ask = std::move(ask), isReady = std::move(isReady)](
            AppTermination& termination) { termination.runSteps(number, prepare, ask, isReady); });
}

void AppTermination::runSteps(std::uint64_t number, Prepare prepare, Ask ask, IsReady isReady) {
  if (!waiting || number != sequence) return;
  std::weak_ptr<AppTermination*> weak = self_;
  // Looks the object up anew at each use, since prepare and ask may answer much later; null means
  // the attempt has ended or the object is gone.
  auto current = [weak, number]() -> AppTermination* {
    auto self = weak.lock();
    if (!self || !*self) return nullptr;
    AppTermination* termination = *self;
    return termination->waiting && termination->sequence == number ? termination : nullptr;
  };
  // Each round of runSteps makes its own single-use answer, so a question asked again after a
  // failed readiness test can be answered again.
  auto answer = once(std::function<void(bool)>([current, number, prepare, ask, isReady](bool goOn) {
    AppTermination* termination = current();
    if (!termination) return;
    if (!goOn) {
      termination->finish(false);
    } else if (isReady && isReady()) {
      termination->finish(true);
    } else {
      // Something still holds the quit: every step runs again at the next turn.
      termination->later(
          [number, prepare, ask, isReady](AppTermination& again) { again.runSteps(number, prepare, ask, isReady); });
    }
  }));
  auto askNow = [current, ask, answer] {
    if (!current()) return;
    if (ask) {
      ask(answer);
    } else {
      answer(true);
    }
  };
  if (prepare) {
    prepare(once(std::function<void()>(askNow)));
  } else {
    askNow();
  }
}

void AppTermination::finish(bool answer) {
  // The reply is moved out and called last, after the state is reset, so that it can begin another
  // attempt from inside without having it overwritten here.
  Reply reply = std::move(pendingReply);
  pendingReply = nullptr;
  readinessWait.reset();
  waiting = false;
  ++sequence;
  if (reply) reply(answer);
}

void AppTermination::cancel() {
  queued = false;
  if (waiting) {
    finish(false);
  } else {
    // With nothing waiting there is no reply to give; the new number alone voids queued and parked
    // steps.
    ++sequence;
  }
}

void AppTermination::parkUntilReady(std::function<void()> resume) {
  readinessWait = ReadinessWait{sequence, std::move(resume)};
}

void AppTermination::readinessChanged(bool ready) {
  // A report of not ready leaves the step parked for a later one.
  if (!ready || !readinessWait || readinessWait->sequence != sequence) return;
  ReadinessWait wait = std::move(*readinessWait);
  readinessWait.reset();
  later([wait = std::move(wait)](AppTermination& termination) {
    // Tested again because the attempt can end between the report and this turn.
    if (termination.waiting && termination.sequence == wait.sequence && wait.resume) wait.resume();
  });
}

}  // namespace Vorell
