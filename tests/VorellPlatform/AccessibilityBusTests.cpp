#include "VorellPlatform/Accessibility/AccessibilityBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace VorellPlatform;

namespace {

// Switching on is safe to test: the test session keeps accessibility on anyway.
TEST(AccessibilityBusTest, SwitchingOnIsReadBack) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";

  bool switched = AccessibilityBus::enable();

  ASSERT_TRUE(switched);
  EXPECT_EQ(AccessibilityBus::isEnabled(), true);
}

TEST(AccessibilityBusTest, WithoutASessionBusNothingIsKnown) {
  if (QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "runs only without a session bus";

  EXPECT_EQ(AccessibilityBus::isEnabled(), std::nullopt);
  EXPECT_FALSE(AccessibilityBus::enable());
}

}  // namespace
