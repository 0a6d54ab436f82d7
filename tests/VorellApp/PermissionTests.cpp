#include "Permissions/Permission.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorell;

namespace {

void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PermissionTest : public ::testing::Test {
protected:
  std::vector<std::string> notices;
  void SetUp() override {
    setPermissionNoticePresenter([this](const std::string&, const std::string& english) { notices.push_back(english); });
  }
  void TearDown() override { setPermissionNoticePresenter([](const std::string&, const std::string&) {}); }
};

// The application tests run offscreen: a session whose screen no one may read.
TEST_F(PermissionTest, ReadsTheSessionsState) {
  EXPECT_EQ(permissionState(Permission::screenRecording), Permission::State::refused);
  EXPECT_EQ(permissionState(Permission::microphone), Permission::State::allowed);
}

TEST_F(PermissionTest, SettingsLinksOpenNothingAndSaySo) {
  ::testing::internal::CaptureStderr();
  openPrivacySettings(Permission::screenRecording);
  askPermission(Permission::microphone);
  std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(said,
            "  permission: system settings have no page for screen recording here; nothing was opened\n"
            "  permission: system settings have no page for the microphone here; nothing was opened\n");
}

TEST_F(PermissionTest, AskingForScreenRecordingTellsTheWayAndFallsBackAfterTheDelay) {
  ::testing::internal::CaptureStderr();
  askPermission(Permission::screenRecording);
  std::string saidAtOnce = ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  processEventsFor(1500);
  std::string saidLater = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(notices, std::vector<std::string>{"Switch Vorell on in system settings, then quit Vorell and open it again"});
  EXPECT_EQ(saidAtOnce, "");
  EXPECT_EQ(saidLater, "  permission: the system has nothing to ask; showing the way to system settings\n"
                       "  permission: system settings have no page for screen recording here; nothing was opened\n");
}

TEST_F(PermissionTest, AskingForAccessibilitySwitchesItOn) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";

  ::testing::internal::CaptureStderr();
  askPermission(Permission::accessibility);
  processEventsFor(1500);
  std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(permissionState(Permission::accessibility), Permission::State::allowed);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(systemQuestionIsShowing());
  EXPECT_EQ(said, "  permission: the system has nothing to ask; showing the way to system settings\n"
                  "  permission: system settings have no page for accessibility here; nothing was opened\n");
}

}  // namespace
