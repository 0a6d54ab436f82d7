#include "VorellApp/OwnWindows/ComeForward.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each request moves the moment forward; one made while another application is active is noted as such.
TEST(ComeForwardTest, NotesEveryRequestAndWhetherItCameFromAway) {
  QWindow window;
  window.setObjectName(QStringLiteral("comeForwardWindow"));
  window.show();
  const bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;

  Vorell::comeForward();
  const auto first = Vorell::ownComingForward().askedAt;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Vorell::comeForward();
  const auto second = Vorell::ownComingForward().askedAt;

  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(*second, *first);
  // A request from away stays noted until the application next leaves the active state, which
  // an earlier test in this process may not have done: only the away case is certain here.
  if (!wasActive) {
    EXPECT_TRUE(Vorell::ownComingForward().whileAway);
  }
}

// A notice shown after the window that asked must not be the one given the keyboard: it can never
// take it, and the window that should would stay behind.
TEST(ComeForwardTest, TheKeyboardGoesToAWindowThatCanTakeItNotToANoticeShownLater) {
  QWindow asking;
  QWindow notice;
  notice.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);

  asking.show();
  notice.show();
  QWindow* chosen = Vorell::windowComingForward();

  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(chosen, &notice);
}

}  // namespace
