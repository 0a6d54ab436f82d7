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

}  // namespace
