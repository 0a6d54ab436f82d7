/*
 * Checks the permission functions without a widget: reading a state, overriding it, opening the
 * settings and asking. What a call did is judged by the lines it logs, the notices it presents and
 * the state read afterwards. Asking may go on after the call returns, so the tests for it run
 * events for 1500 ms where later lines could come.
 */
#include "VorellApp/Permissions/Permission.h"

#include "tests/VorellApp/LogWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorell;

namespace {

// Runs the event loop instead of sleeping, because timers and replies are delivered only while
// events are processed.
void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PermissionTest : public ::testing::Test {
protected:
  std::vector<std::string> notices;
  VorellTest::LogWatch logWatch;

  std::vector<std::string> newLogLines() { return logWatch.newLines(); }

  void SetUp() override {
    // Captures the fixture, so TearDown has to replace it before the notices are destroyed.
    setPermissionNoticePresenter(
        [this](const std::string&, const std::string& english) { notices.push_back(english); });
  }
  void TearDown() override {
    setPermissionNoticePresenter([](const std::string&, const std::string&) {});
  }
};

// The application tests run offscreen: a session whose screen no one may read.
TEST_F(PermissionTest, ReadsTheSessionsState) {
  EXPECT_EQ(permissionState(Permission::screenRecording), Permission::State::refused);
  EXPECT_EQ(permissionState(Permission::microphone), Permission::State::allowed);
}

TEST_F(PermissionTest, AnOverrideAnswersForItsPermissionUntilItEnds) {
  {
    PermissionStateOverride outer(Permission::screenRecording, Permission::State::allowed);
    {
      PermissionStateOverride inner(Permission::screenRecording, Permission::State::notAsked);
      EXPECT_EQ(permissionState(Permission::screenRecording), Permission::State::notAsked);
      EXPECT_EQ(permissionState(Permission::microphone), Permission::State::allowed);
    }
    // The end of the inner override brings back the outer one, not the session's own state.
    EXPECT_EQ(permissionState(Permission::screenRecording), Permission::State::allowed);
  }

  EXPECT_EQ(permissionState(Permission::screenRecording), Permission::State::refused);
}

TEST_F(PermissionTest, SettingsLinksOpenNothingAndSaySo) {
  openPrivacySettings(Permission::screenRecording);
  // For the microphone there is no question to wait for: the call goes straight to the settings,
  // so its line is there without running events.
  askPermission(Permission::microphone);

  EXPECT_EQ(newLogLines(),
            (std::vector<std::string>{
                "   permission: system settings have no page for screen recording here; nothing was opened",
                "   permission: system settings have no page for the microphone here; nothing was opened"}));
}

TEST_F(PermissionTest, AskingForScreenRecordingTellsTheWayAndFallsBackAfterTheDelay) {
  askPermission(Permission::screenRecording);
  // Read before any event runs, to prove that the fallback waits for its delay.
  auto saidAtOnce = newLogLines();
  processEventsFor(1500);
  auto saidLater = newLogLines();

  EXPECT_EQ(notices, std::vector<std::string>{
                         "Vorell can read the screen only in an X11 session: log in to one, then open Vorell again"});
  EXPECT_TRUE(saidAtOnce.empty());
  EXPECT_EQ(saidLater,
            (std::vector<std::string>{
                "   permission: the system has nothing to ask; showing the way to system settings",
                "   permission: system settings have no page for screen recording here; nothing was opened"}));
}

TEST_F(PermissionTest, AskingForAccessibilitySwitchesItOn) {
  if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a session bus";

  askPermission(Permission::accessibility);
  // As long as the wait in which screen recording falls back to the settings, so the absence of
  // those lines below means something.
  processEventsFor(1500);
  auto said = newLogLines();

  EXPECT_EQ(permissionState(Permission::accessibility), Permission::State::allowed);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(systemQuestionIsShowing());
  // Switched on, nothing is left to show: the log says what happened and nothing that did not.
  EXPECT_EQ(said, (std::vector<std::string>{"   permission: accessibility switched on for this session"}));
}

}  // namespace
