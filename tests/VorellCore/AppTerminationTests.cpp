/*
 * Drives AppTermination through a hand-turned queue in place of a real main loop, so a test
 * decides exactly when scheduled blocks run. Each test hands loop.schedule() to a termination,
 * calls its methods, turns the loop and then compares the public state and the recorded answers.
 * The table walks single attempts step by step and checks the state after each one. The tests
 * after it cover the order of the steps, retries, completions kept too long, readiness waits and a
 * termination destroyed while its block is still queued.
 */
#include "VorellCore/Shell/AppTermination.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// The main loop: blocks wait until the test turns it.
struct Loop {
  std::deque<std::function<void()>> blocks;
  AppTermination::Schedule schedule() {
    // Captures the loop by address, so the Loop has to stay in place and outlive every termination
    // that holds this schedule.
    return [this](std::function<void()> block) { blocks.push_back(std::move(block)); };
  }
  // Runs what was queued before this turn began.
  void turn() {
    // The queue is emptied before any block runs, so a block that schedules another adds it to the
    // next turn. Iterating over blocks itself would break as soon as a running block pushed to it.
    auto now = std::move(blocks);
    // A moved-from deque is valid but its contents are unspecified; clearing makes sure no old
    // block is run twice.
    blocks.clear();
    for (auto& block : now) block();
  }
};

// What the callbacks of one Transitions case recorded over all its steps.
struct Seen {
  int terminates = 0;
  int surfaces = 0;
  std::vector<bool> replies;
  // Copied while terminate runs, because the flag is down again by the time the checks after the
  // step read it.
  bool enteringDuringTerminate = false;
};

// One step of a transitions case, and the state after it.
struct Step {
  // One of the words the test body compares against: queue, turn, begin, finishYes or cancel. Any
  // other word would do nothing and still check the state.
  std::string action;
  bool waiting;
  bool queued;
  // The expected attempt number. An accepted queue, a begin, a finish and a cancel each raise it
  // by one; a queue that only surfaces, and a turn, leave it alone.
  std::uint64_t sequence;
};

// The three totals are compared once, after the last step.
struct TransitionCase {
  const char* name;
  std::vector<Step> steps;
  int terminates;
  int surfaces;
  std::vector<bool> replies;
};

class Transitions : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(Transitions, MoveTheAttemptAndItsNumber) {
  Loop loop;
  AppTermination termination(loop.schedule());
  Seen seen;
  auto terminate = [&] {
    ++seen.terminates;
    seen.enteringDuringTerminate = termination.enteringFromRunLoop;
  };
  auto reply = [&](bool answer) { seen.replies.push_back(answer); };

  for (const Step& step : GetParam().steps) {
    // The first callback counts requests that arrive while another is queued or an attempt is
    // waiting; the second is the real terminate, which runs from a later turn.
    if (step.action == "queue") termination.queueTerminate([&] { ++seen.surfaces; }, terminate);
    if (step.action == "turn") loop.turn();
    // The ask step drops its completion, so the attempt stays waiting through any number of turns
    // until finish or cancel ends it. The readiness step is therefore not reached.
    if (step.action == "begin")
      termination.beginWaiting(
          reply, nullptr, [](auto) {}, [] { return true; });
    if (step.action == "finishYes") termination.finish(true);
    if (step.action == "cancel") termination.cancel();

    EXPECT_EQ(termination.waiting, step.waiting) << step.action;
    EXPECT_EQ(termination.queued, step.queued) << step.action;
    EXPECT_EQ(termination.sequence, step.sequence) << step.action;
    // The flag is up only inside the terminate callback, so it must be down after every step, the
    // turn that ran the callback included.
    EXPECT_FALSE(termination.enteringFromRunLoop) << step.action;
  }

  EXPECT_EQ(seen.terminates, GetParam().terminates);
  EXPECT_EQ(seen.surfaces, GetParam().surfaces);
  EXPECT_EQ(seen.replies, GetParam().replies);
  // Without a terminate the flag was never copied and false says nothing.
  if (seen.terminates > 0) {
    EXPECT_TRUE(seen.enteringDuringTerminate);
  }
}

// In cancelledQueueIsDropped the request takes number 1 and the cancel raises it to 2, so the
// block still in the loop terminates nothing at the turn. In finishAnswersOnce the second finish
// still raises the number from 2 to 3 but adds no reply.
INSTANTIATE_TEST_SUITE_P(
    Cases, Transitions,
    ::testing::Values(
        TransitionCase{
            "queuedRequestIssuedFromTheLoop", {{"queue", false, true, 1}, {"turn", false, false, 1}}, 1, 0, {}},
        TransitionCase{"secondQuitOnlySurfaces",
                       {{"queue", false, true, 1}, {"queue", false, true, 1}, {"turn", false, false, 1}},
                       1,
                       1,
                       {}},
        TransitionCase{"cancelledQueueIsDropped",
                       {{"queue", false, true, 1}, {"cancel", false, false, 2}, {"turn", false, false, 2}},
                       0,
                       0,
                       {}},
        TransitionCase{"beginningClearsQueued",
                       {{"queue", false, true, 1}, {"begin", true, false, 2}, {"turn", true, false, 2}},
                       0,
                       0,
                       {}},
        TransitionCase{"quitWhileWaitingSurfaces", {{"begin", true, false, 1}, {"queue", true, false, 1}}, 0, 1, {}},
        TransitionCase{"finishAnswersOnce",
                       {{"begin", true, false, 1}, {"finishYes", false, false, 2}, {"finishYes", false, false, 3}},
                       0,
                       0,
                       {true}},
        TransitionCase{
            "cancelWhileWaitingAnswersNo", {{"begin", true, false, 1}, {"cancel", false, false, 2}}, 0, 0, {false}},
        TransitionCase{"cancelWithNothingOnlyRaisesTheNumber", {{"cancel", false, false, 1}}, 0, 0, {}}),
    VorellTest::CaseName());

TEST(AppTermination, StepsRunInOrderAndTheAnswerEndsTheAttempt) {
  Loop loop;
  AppTermination termination(loop.schedule());
  std::vector<std::string> order;
  std::vector<bool> replies;

  termination.beginWaiting([&](bool answer) { replies.push_back(answer); },
                           [&](std::function<void()> goOn) {
                             order.push_back("prepare");
                             goOn();
                           },
                           [&](std::function<void(bool)> answer) {
                             order.push_back("ask");
                             answer(true);
                           },
                           [&] {
                             order.push_back("ready");
                             return true;
                           });
  // Read before the loop turns: beginWaiting must only schedule its steps, not run them inside the
  // caller.
  const bool ranInline = !order.empty();
  // One turn is enough, as each step calls its completion at once and the next step follows
  // directly.
  loop.turn();

  EXPECT_FALSE(ranInline);
  EXPECT_EQ(order, (std::vector<std::string>{"prepare", "ask", "ready"}));
  EXPECT_EQ(replies, std::vector<bool>{true});
  EXPECT_FALSE(termination.waiting);
}

TEST(AppTermination, NotReadyRunsEveryStepAgainAtTheNextTurn) {
  Loop loop;
  AppTermination termination(loop.schedule());
  int prepared = 0;
  // The readiness step counts this down to 2, 1 and 0, so it first says yes on the third pass.
  int readyAfter = 3;
  std::vector<bool> replies;

  termination.beginWaiting([&](bool answer) { replies.push_back(answer); },
                           [&](std::function<void()> goOn) {
                             ++prepared;
                             goOn();
                           },
                           [](std::function<void(bool)> answer) { answer(true); }, [&] { return --readyAfter == 0; });
  // Two turns more than the three needed, so a pass after the answer would show as a fourth
  // prepare.
  for (int turn = 0; turn < 5; ++turn) loop.turn();

  EXPECT_EQ(prepared, 3);
  EXPECT_EQ(replies, std::vector<bool>{true});
}

TEST(AppTermination, ACompletionCalledTwiceActsOnce) {
  Loop loop;
  AppTermination termination(loop.schedule());
  // The completions are kept here so the test can call them after their steps have returned, and
  // more than once.
  std::function<void(bool)> kept;
  std::function<void()> keptGoOn;
  int asked = 0;
  std::vector<bool> replies;
  termination.beginWaiting([&](bool answer) { replies.push_back(answer); },
                           [&](std::function<void()> goOn) { keptGoOn = goOn; },
                           [&](std::function<void(bool)> answer) {
                             ++asked;
                             kept = answer;
                           },
                           [] { return false; });
  loop.turn();

  // Going on runs the ask step directly, which fills kept before it is called below without
  // another turn.
  keptGoOn();
  keptGoOn();
  // A no ends the attempt without asking for readiness: that step returns false here and would
  // otherwise lead to another round instead of a reply.
  kept(false);
  kept(true);
  // Gives anything the repeated calls might have scheduled a chance to run before the counts are
  // compared.
  loop.turn();

  EXPECT_EQ(asked, 1);
  EXPECT_EQ(replies, std::vector<bool>{false});
}

TEST(AppTermination, StaleStepsAndCompletionsDoNothing) {
  Loop loop;
  AppTermination termination(loop.schedule());
  int prepared = 0;
  std::function<void(bool)> firstAnswer;
  std::vector<bool> replies;
  auto reply = [&](bool answer) { replies.push_back(answer); };

  // An attempt finished before its steps came up never runs them.
  termination.beginWaiting(
      reply, [&](std::function<void()>) { ++prepared; }, nullptr, nullptr);
  // The first block is still in the loop here; its null ask and readiness steps are never called.
  termination.finish(false);
  loop.turn();
  // An answer kept from an earlier attempt does not end the next one.
  termination.beginWaiting(
      reply, nullptr, [&](std::function<void(bool)> answer) { firstAnswer = answer; }, nullptr);
  // The null prepare step is skipped, so this turn reaches the ask step and fills firstAnswer.
  loop.turn();
  termination.cancel();
  termination.beginWaiting(
      reply, nullptr, [](std::function<void(bool)>) {}, nullptr);
  loop.turn();
  // If this reached the third attempt it would add a true reply or stop the waiting.
  firstAnswer(true);

  EXPECT_EQ(prepared, 0);
  // One false from finish and one from cancel; the third attempt has not answered.
  EXPECT_EQ(replies, (std::vector<bool>{false, false}));
  EXPECT_TRUE(termination.waiting);
}

TEST(AppTermination, AReadinessWaitResumesOnlyForItsOwnAttempt) {
  Loop loop;
  AppTermination termination(loop.schedule());
  int resumed = 0;
  termination.beginWaiting([](bool) {}, nullptr, [](std::function<void(bool)>) {}, nullptr);
  termination.parkUntilReady([&] { ++resumed; });
  // A copy, so the wait of the first attempt can be put back once a second one has begun.
  const auto olderWait = termination.readinessWait;

  // Not ready: the wait stays.
  termination.readinessChanged(false);
  loop.turn();
  const bool keptWhileBusy = termination.readinessWait.has_value();
  // A newer attempt: the older wait is stale and nothing resumes.
  termination.finish(false);
  termination.beginWaiting([](bool) {}, nullptr, [](std::function<void(bool)>) {}, nullptr);
  // Puts the first attempt's wait in place during the second, so only the attempt it belongs to
  // can tell it is stale.
  termination.readinessWait = olderWait;
  termination.readinessChanged(true);
  loop.turn();
  const int afterStale = resumed;
  // Its own wait resumes once, from the loop.
  termination.parkUntilReady([&] { ++resumed; });
  termination.readinessChanged(true);
  // Taken before the turn to show that readinessChanged schedules the resume rather than calling
  // it.
  const int beforeTurn = resumed;
  loop.turn();
  // The wait was used up by the first change, so this one finds nothing to resume and the count
  // stays at 1.
  termination.readinessChanged(true);
  loop.turn();

  EXPECT_TRUE(keptWhileBusy);
  EXPECT_EQ(afterStale, 0);
  EXPECT_EQ(beforeTurn, 0);
  EXPECT_EQ(resumed, 1);
}

TEST(AppTermination, BlocksOfATerminationThatIsGoneDoNothing) {
  Loop loop;
  int terminates = 0;
  {
    // Destroyed at the end of this scope while the loop still holds its block, which must then
    // notice that its owner is gone.
    AppTermination termination(loop.schedule());
    termination.queueTerminate(nullptr, [&] { ++terminates; });
  }

  loop.turn();

  EXPECT_EQ(terminates, 0);
}

}  // namespace
