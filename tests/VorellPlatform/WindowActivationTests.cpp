/*
 * Checks under a real X11 window manager that requestWindowActivation moves the focus between two
 * windows of this process, and that it returns false for null. Focus changes arrive as events, so
 * the first test runs the event loop through waitFor before judging each state.
 */
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include "VorellPlatform/Display/WindowActivation.h"
#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more, so a change made by the last round of events still counts after the ten
  // seconds.
  return condition();
}

bool windowManagerRuns() {
  QProcess probe;
  probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  probe.waitForFinished(5000);
  // If xprop is missing or fails, the output lacks this text and the test is skipped.
  return probe.readAllStandardOutput().contains("window id");
}

// The window manager activates a window of ours on our request while another of ours is active.
TEST(WindowActivationTest, TheWindowManagerActivatesTheAskedWindow) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb") || !windowManagerRuns()) {
    GTEST_SKIP() << "needs an X display with a window manager";
  }
  QWindow asked;
  asked.setObjectName(QStringLiteral("activationAsked"));
  asked.setGeometry(100, 100, 200, 150);
  QWindow other;
  other.setObjectName(QStringLiteral("activationOther"));
  other.setGeometry(400, 100, 200, 150);
  asked.show();
  other.show();
  ASSERT_TRUE(waitFor([&] { return asked.isExposed() && other.isExposed(); }));
  // The other window must hold the focus first, or the final check could pass without any
  // activation.
  other.requestActivate();
  ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &other; }));

  const bool sent = VorellPlatform::requestWindowActivation(&asked);

  EXPECT_TRUE(sent);
  EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &asked; }));
}

TEST(WindowActivationTest, AWindowWithoutANativeWindowIsNotAsked) {
  EXPECT_FALSE(VorellPlatform::requestWindowActivation(nullptr));
}

}  // namespace
