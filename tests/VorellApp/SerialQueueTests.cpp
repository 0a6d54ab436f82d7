/*
 * Checks the order and thread guarantees of SerialQueue and onMainThread. Queue jobs run in each
 * poster's order on one thread that is not the caller's, and finish() returns only when they are
 * done, so results can be read without the lock after it. Work for the main thread waits for a
 * later turn of the loop, and is dropped if its context object is destroyed first.
 */
#include "VorellApp/Timing/SerialQueue.h"

#include "VorellApp/Timing/MainThread.h"
#include "tests/Support/Eventually.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using Vorell::onMainThread;
using Vorell::SerialQueue;

namespace {

TEST(SerialQueueTest, RunsEachPosterInOrderOnOneThreadAndFinishesWhatItWasHanded) {
  SerialQueue queue("test-queue");
  std::vector<int> first, second;
  std::set<std::thread::id> threads;
  std::mutex lock;
  int handedOnByItself = 0;
  // The lock keeps the vectors and the set intact even if jobs ran on several threads, so that
  // mistake shows up as extra thread ids and not as a data race.
  auto note = [&](std::vector<int>& into, int value) {
    std::lock_guard guard(lock);
    into.push_back(value);
    threads.insert(std::this_thread::get_id());
  };

  std::thread other([&] {
    for (int index = 0; index < 500; ++index) queue.post([&, index] { note(second, index); });
  });
  for (int index = 0; index < 500; ++index) queue.post([&, index] { note(first, index); });
  other.join();
  // Work that hands the queue more work while it ends: the end waits for that too.
  queue.post([&] { queue.post([&] { ++handedOnByItself; }); });
  queue.finish();
  bool ranAfterTheEnd = false;
  queue.post([&] { ranAfterTheEnd = true; });

  ASSERT_EQ(first.size(), 500u);
  ASSERT_EQ(second.size(), 500u);
  for (int index = 0; index < 500; ++index) {
    EXPECT_EQ(first[index], index);
    EXPECT_EQ(second[index], index);
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
  EXPECT_EQ(handedOnByItself, 1);
  EXPECT_FALSE(ranAfterTheEnd);
}

TEST(OnMainThreadTest, RunsOnALaterTurnOfTheMainLoopInTheOrderAsked) {
  std::vector<int> order;
  bool onMain = true;
  SerialQueue queue("test-queue");

  onMainThread(nullptr, [&] { order.push_back(1); });
  // Sampled before anything turns the loop, so an entry here could only come from a direct call.
  const bool ranAtOnce = !order.empty();
  queue.post([&] {
    onMainThread(nullptr, [&] {
      order.push_back(2);
      onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
  });
  // Once the queue is finished, request 2 has been made, which fixes its place before request 3.
  queue.finish();
  onMainThread(nullptr, [&] { order.push_back(3); });
  VorellTest::eventually([&] { return order.size() == 3; });

  EXPECT_FALSE(ranAtOnce) << "the caller is never re-entered";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onMain);
}

TEST(OnMainThreadTest, DropsTheWorkWhenItsContextGoesFirst) {
  auto context = std::make_unique<QObject>();
  bool ran = false, later = false;

  onMainThread(context.get(), [&] { ran = true; });
  context.reset();
  // Serves as a marker: requests run in the order asked, so once this one has run, the dropped one
  // has missed its turn.
  onMainThread(nullptr, [&] { later = true; });
  VorellTest::eventually([&] { return later; });

  EXPECT_FALSE(ran);
}

}  // namespace
