/*
 * Exercises runAfterDelay against a live Qt event loop: a closure has to fire inside the nested
 * loop of a menu or modal dialog, after the event being handled, in order of delay, and on the
 * main thread even when another thread asked. The nested cases let exec turn the loop, while the
 * plain tests turn it through waitFor. The closures write to the test's locals by reference, so
 * each test waits for them before it checks anything.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Timing/RunAfterDelay.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using Vorell::runAfterDelay;

namespace {

// Spins the main loop until the condition holds or a generous time has passed.
bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Asked once more, so a condition that came true in the last pass counts even when the time is
  // up.
  return condition();
}

enum class NestedLoop { menu, modalDialog };

struct NestedCase {
  const char* name;
  NestedLoop loop;
  double seconds;
  friend void PrintTo(const NestedCase& row, std::ostream* out) { *out << row.name; }
};

class RunAfterDelayNestedTest : public ::testing::TestWithParam<NestedCase> {};

// The closure closes the menu or dialog itself, so the nested loop only ends when it ran inside it.
TEST_P(RunAfterDelayNestedTest, FiresWhileTheNestedLoopRuns) {
  QWidget* shownWhileFiring = nullptr;
  bool ranOnMainThread = false;
  QMenu menu;
  menu.setObjectName("delayTestMenu");
  menu.addAction(QStringLiteral("Capture"));
  QDialog dialog;
  dialog.setObjectName("delayTestDialog");
  // The cast gives both branches one type, as QMenu and QDialog pointers do not convert to each
  // other.
  QWidget* surface = GetParam().loop == NestedLoop::menu ? static_cast<QWidget*>(&menu) : &dialog;
  // A safety net: a closure that never fires must fail the test, not hang it.
  QTimer::singleShot(10000, surface, [surface] { surface->close(); });

  runAfterDelay(GetParam().seconds, [&] {
    // Noted before close() hides the surface. A closure that ran before exec showed it would leave
    // the pointer null and fail the test.
    if (surface->isVisible()) shownWhileFiring = surface;
    ranOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    surface->close();
  });
  if (GetParam().loop == NestedLoop::menu) {
    menu.exec(QPoint(100, 100));
  } else {
    dialog.setModal(true);
    dialog.exec();
  }

  EXPECT_EQ(shownWhileFiring, surface);
  EXPECT_TRUE(ranOnMainThread);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunAfterDelayNestedTest,
                         ::testing::Values(NestedCase{"menuAfterAMoment", NestedLoop::menu, 0.05},
                                           NestedCase{"modalDialogAfterAMoment", NestedLoop::modalDialog, 0.05},
                                           NestedCase{"menuNextTurn", NestedLoop::menu, 0},
                                           NestedCase{"modalDialogNextTurn", NestedLoop::modalDialog, 0}),
                         VorellTest::CaseName{});

TEST(RunAfterDelayTest, ZeroSecondsRunsAfterTheEventBeingHandled) {
  std::vector<std::string> order;

  // The timer puts the call inside an event handler. A closure run on the spot would give
  // "delayed" first.
  QTimer::singleShot(0, [&] {
    runAfterDelay(0, [&] { order.push_back("delayed"); });
    order.push_back("handler finished");
  });

  ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"handler finished", "delayed"}));
}

TEST(RunAfterDelayTest, RunsOnceInOrderOfTheirDelays) {
  std::vector<int> order;

  runAfterDelay(0.12, [&] { order.push_back(3); });
  runAfterDelay(0.01, [&] { order.push_back(1); });
  // A negative delay counts as due at once: asked third, it still comes before the 0.01 closure.
  runAfterDelay(-5, [&] { order.push_back(0); });
  runAfterDelay(0.06, [&] { order.push_back(2); });

  // At least four, so a closure that fires twice reaches the comparison below instead of running
  // out the wait.
  ASSERT_TRUE(waitFor([&] { return order.size() >= 4; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(RunAfterDelayTest, AClosureFromAnotherThreadRunsOnTheMainThread) {
  QThread* ranOn = nullptr;

  // The worker ends right after asking, so the delay cannot depend on an event loop in that
  // thread.
  std::thread worker([&] { runAfterDelay(0.01, [&] { ranOn = QThread::currentThread(); }); });
  worker.join();

  ASSERT_TRUE(waitFor([&] { return ranOn != nullptr; }));
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

}  // namespace
