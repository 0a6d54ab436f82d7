/*
 * Checks what the app delegate does when it performs a command, opens the settings from the
 * application menu and finishes launching. The command and launch tests run on a DelegateFixture,
 * whose parts record the calls that reach them, so a test compares that record and the newest log
 * lines with what it expects. The library and menu tests build a real AppDelegate over settings in
 * a temporary folder and look at the windows that appear. The log and several flags are shared by
 * the whole process, so the tests compare with a state taken beforehand or set that state first.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/Library/LibraryWindowController.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"

#include "VorellPlatform/Sound/CaptureSound.h"
#include <QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

using VorellTest::DelegateFixture;

// One row of the dispatch table: a command, the state it arrives in and the handler calls
// expected, in order. An empty list of calls means that the command is refused.
struct DispatchCase {
  const char* name;
  Command command;
  CommandState state;
  bool editorHasSomething;
  std::vector<std::string> calls;
  // GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
  // of the object's raw bytes.
  friend void PrintTo(const DispatchCase& row, std::ostream* out) { *out << row.name; }
};

class CommandDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(CommandDispatchTest, LogsTheCommandAndReachesItsHandlerUnlessRefused) {
  const DispatchCase& row = GetParam();
  DelegateFixture fixture;
  fixture.parts->state = row.state;
  fixture.parts->editorHasSomething = row.editorHasSomething;
  // Taken before the command runs, because the log may already hold lines from earlier tests.
  std::vector<std::string> linesBefore = recentLogLines();

  fixture.delegate->perform(row.command);

  EXPECT_EQ(fixture.parts->calls, row.calls);
  std::vector<std::string> lines = recentLogLines();
  // The list of recent lines is capped at 300. With 12 lines before, 13 are expected; with 300
  // before, the count stays 300, and then just the text of the last line shows that something was
  // logged. The expected size is at least 1, so back() below has a line to return.
  ASSERT_EQ(lines.size(), std::min(linesBefore.size() + 1, size_t{300}));
  // This holds for refused rows too: a command is logged whether or not it reaches a handler.
  EXPECT_TRUE(lines.back().ends_with("   command: " + caseName(row.command))) << lines.back();
}

// The flags are filled by position, in the order quitting, recording, choosing the recorded area,
// capture busy. Reordering the members of CommandState would silently change what the rows below
// test.
const CommandState idle{};
const CommandState quitting{true, false, false, false};
const CommandState recording{false, true, false, false};
const CommandState choosingRecordedArea{false, false, true, false};
const CommandState captureBusy{false, false, false, true};
using Calls = std::vector<std::string>;

// The rows that differ least show the rules. A busy capture refuses video but lets another capture
// through. Video in the idle state first clears the stopped-for-quit mark, while video during a
// recording or an area choice goes straight to recordCommand. The editor command calls showEditor
// first in its three rows; when the editor has nothing, the open panel follows, or
// surfaceQuitBlocker if the application is quitting. Settings still open while quitting.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandDispatchTest,
    ::testing::Values(
        DispatchCase{"capture", Command::capture, idle, false, Calls{"capture"}},
        DispatchCase{"markUp", Command::markUp, idle, false, Calls{"captureAndMarkUp"}},
        DispatchCase{"delayed", Command::delayed, idle, false, Calls{"captureAfterDelay"}},
        DispatchCase{"grabText", Command::grabText, idle, false, Calls{"grabText"}},
        DispatchCase{"captureWhileQuitting", Command::capture, quitting, false, Calls{}},
        DispatchCase{"markUpWhileRecording", Command::markUp, recording, false, Calls{}},
        DispatchCase{"delayedWhileChoosingRecordedArea", Command::delayed, choosingRecordedArea, false, Calls{}},
        DispatchCase{"grabTextWhileQuitting", Command::grabText, quitting, false, Calls{}},
        DispatchCase{"captureWhileCaptureBusy", Command::capture, captureBusy, false, Calls{"capture"}},
        DispatchCase{"videoStartsNew", Command::video, idle, false,
                     Calls{"clearRecordingStoppedForQuit", "recordCommand"}},
        DispatchCase{"videoStopsRecording", Command::video, recording, false, Calls{"recordCommand"}},
        DispatchCase{"videoWhileChoosingArea", Command::video, choosingRecordedArea, false, Calls{"recordCommand"}},
        DispatchCase{"videoWhileCaptureBusy", Command::video, captureBusy, false, Calls{}},
        DispatchCase{"videoWhileQuitting", Command::video, quitting, false, Calls{}},
        DispatchCase{"editorShows", Command::editor, idle, true, Calls{"showEditor"}},
        DispatchCase{"editorWithNothingOpensPanel", Command::editor, idle, false, Calls{"showEditor", "runOpenPanel"}},
        DispatchCase{"editorWhileQuitting", Command::editor, quitting, false,
                     Calls{"showEditor", "surfaceQuitBlocker"}},
        DispatchCase{"library", Command::library, idle, false, Calls{"showLibrary"}},
        DispatchCase{"folder", Command::folder, idle, false, Calls{"openCapturesFolder"}},
        DispatchCase{"bar", Command::bar, idle, false, Calls{"toggleLauncher"}},
        DispatchCase{"settings", Command::settings, idle, false, Calls{"presentSettingsWindow"}},
        DispatchCase{"settingsWhileQuitting", Command::settings, quitting, false, Calls{"presentSettingsWindow"}}),
    VorellTest::CaseName{});

TEST(CommandDispatchTest, TheLibraryCommandOpensTheLibraryOverTheCapturesFolder) {
  // Fixes the language for the whole test, as the window title is compared with English text
  // below.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
  settings.setCapturesFolder(folder / "captures");
  AppDelegate delegate(settings);
  // The count is compared as a difference, so windows that other tests left open do not matter.
  const int before = openWindowCount();

  delegate.perform(Command::library);

  // The cast is unchecked. It holds because this delegate was made from settings alone and builds
  // AppParts itself; with a fixture's recording parts it would be undefined behaviour.
  auto& parts = static_cast<AppParts&>(delegate.parts());
  QMainWindow* window = parts.library().window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Library"));
  EXPECT_EQ(openWindowCount(), before + 1);
  window->close();
  // The controller lets go of its window some time after close(), so the test waits for that
  // before it counts again. The window pointer must not be used from here on.
  ASSERT_TRUE(VorellTest::eventually([&] { return parts.library().window() == nullptr; }));
  EXPECT_EQ(openWindowCount(), before);
}

// The application menu's About item opens the settings on the help pane, which tells the
// version; Settings… keeps the pane the window shows.
struct MenuPaneCase {
  const char* name;
  bool about;
  // The pane the window was opened on before the menu item is chosen, or nullopt when no settings
  // window was opened yet.
  std::optional<SettingsWindowController::Pane> shownBefore;
  SettingsWindowController::Pane expected;
  friend void PrintTo(const MenuPaneCase& row, std::ostream* out) { *out << row.name; }
};

class SettingsFromTheMenu : public ::testing::TestWithParam<MenuPaneCase> {};

TEST_P(SettingsFromTheMenu, OpensOnItsPane) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
  settings.setCapturesFolder(folder / "captures");
  AppDelegate delegate(settings);
  auto& parts = static_cast<AppParts&>(delegate.parts());
  // Opens the window beforehand in the rows that need one; in the others the menu action itself
  // has to make it.
  if (GetParam().shownBefore) parts.settingsWindow().openOnPane(*GetParam().shownBefore);
  const MainMenuActions actions = delegate.mainMenuActions();

  (GetParam().about ? actions.showAbout : actions.showSettings)();

  QMainWindow* window = parts.settingsWindow().window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(parts.settingsWindow().pane(), GetParam().expected);
  window->close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFromTheMenu,
    ::testing::Values(
        MenuPaneCase{"aboutWithoutAWindow", true, std::nullopt, SettingsWindowController::Pane::troubleshooting},
        MenuPaneCase{"aboutOverShortcuts", true, SettingsWindowController::Pane::shortcuts,
                     SettingsWindowController::Pane::troubleshooting},
        MenuPaneCase{"settingsWithoutAWindow", false, std::nullopt, SettingsWindowController::Pane::general},
        MenuPaneCase{"settingsOverShortcuts", false, SettingsWindowController::Pane::shortcuts,
                     SettingsWindowController::Pane::shortcuts}),
    VorellTest::CaseName{});

struct MirrorCase {
  const char* name;
  bool value;
  friend void PrintTo(const MirrorCase& row, std::ostream* out) { *out << row.name; }
};

// Runs the launch once with the four settings on and once with them off, so a flag that is merely
// left at a fixed value fails one of the rows.
class LaunchStepsTest : public ::testing::TestWithParam<MirrorCase> {};

// The start-up line comes first, then the settings read on hot paths are copied.
TEST_P(LaunchStepsTest, WriteTheStartupLineAndMirrorTheSettings) {
  const bool value = GetParam().value;
  DelegateFixture fixture;
  fixture.settings.setConcealsCapturing(value);
  fixture.settings.setCapturesOwnWindows(value);
  fixture.settings.setPlaysSounds(value);
  fixture.settings.setLogsDetails(value);
  // The flags start as the opposite of the settings, and are set after them. With value true they
  // are false here, so they can match at the end only if finishLaunching copies the settings.
  concealsCapturingFlag = !value;
  capturesOwnWindowsFlag = !value;
  VorellPlatform::playsSoundsFlag = !value;
  setLogsDetailsFlag(!value);

  fixture.delegate->finishLaunching();

  // The shortcuts come last, with their detail line only when details are logged.
  const auto lines = recentLogLines();
  // Guards the index below, which steps back two lines from the end when details are logged.
  ASSERT_GE(lines.size(), 2u);
  // With details on, the last two lines are the start-up line and then the shortcuts line; with
  // details off, the start-up line is the last. As the details flag began as the opposite, this
  // also shows that it is copied before the shortcuts are registered.
  const std::string& startup = value ? lines[lines.size() - 2] : lines.back();
  EXPECT_TRUE(startup.ends_with(" screen(s); " + buildDescription())) << startup;
  EXPECT_NE(startup.find("   Vorell "), std::string::npos) << startup;
  if (value) {
    EXPECT_TRUE(lines.back().ends_with("\u00B7 shortcuts: 6 of 6 registered")) << lines.back();
  }
  // Six calls are expected in both rows: switching details off drops the log line, not the
  // registration.
  EXPECT_EQ(fixture.session.calls.size(), 6u);
  EXPECT_EQ(concealsCapturingFlag.load(), value);
  EXPECT_EQ(capturesOwnWindowsFlag.load(), value);
  EXPECT_EQ(VorellPlatform::playsSoundsFlag.load(), value);
  EXPECT_EQ(logsDetailsFlag(), value);
  // Launching alone must not set off a handler that belongs to a command.
  EXPECT_TRUE(fixture.parts->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchStepsTest,
                         ::testing::Values(MirrorCase{"settingsOn", true}, MirrorCase{"settingsOff", false}),
                         VorellTest::CaseName{});

// A tool mode that starts is the launch's only step; otherwise the checks are offered last.
TEST(LaunchStepsToolModeTest, AStartedToolModeTakesTheLaunchsPlace) {
  for (const bool started : {true, false}) {
    DelegateFixture fixture;
    // Made before the launch, so that newLines() leaves out the start-up lines of earlier tests
    // and of the previous turn of this loop.
    VorellTest::LogWatch logged;
    std::vector<std::string> steps;
    // The return value decides the rest of the launch: true means that a tool mode has taken over,
    // false that the normal launch goes on.
    fixture.delegate->startToolMode = [&] {
      steps.push_back("tool mode");
      return started;
    };
    // Runs inside finishLaunching and looks at the status menu at that moment, so the recorded
    // text tells whether the checks came after the menu was made.
    fixture.delegate->offerChecks = [&] {
      steps.push_back(fixture.delegate->statusMenu() != nullptr ? "checks after the tray" : "checks too early");
    };

    fixture.delegate->finishLaunching();

    const auto lines = logged.newLines();
    const bool loggedStart = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.ends_with(" screen(s); " + buildDescription());
    });
    if (started) {
      EXPECT_EQ(steps, std::vector<std::string>{"tool mode"});
      EXPECT_FALSE(loggedStart);
      EXPECT_EQ(fixture.delegate->statusMenu(), nullptr);
    } else {
      // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
      // comma inside the braces.
      EXPECT_EQ(steps, (std::vector<std::string>{"tool mode", "checks after the tray"}));
      EXPECT_TRUE(loggedStart);
    }
  }
}

}  // namespace
