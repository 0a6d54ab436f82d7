/*
 * Changes values in the settings store, calls applySettings or rebuildInterface on the delegate,
 * and checks what followed in the running parts: shared flags, the tray panel, grabbed shortcuts
 * and the captures folder. DelegateFixture supplies the delegate with its settings, a session that
 * records key grabs, and parts that record calls. Several of the values live for the whole
 * process, so the tests that change them set them back. The last tests write the autostart entry
 * under a temporary configuration folder named by XDG_CONFIG_HOME, and restore that variable
 * before they check results.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/Support/FailingSteps.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Settings/OpenAtLogin.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Shell/AutostartEntry.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include "VorellPlatform/Sound/CaptureSound.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <variant>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace Vorell;

namespace {

using VorellTest::DelegateFixture;

// Two settings with the log line expected for them, written without the leading spaces.
struct InterfaceCase {
  const char* name;
  InterfaceLanguage language;
  GlassMaterial material;
  std::string line;
  friend void PrintTo(const InterfaceCase& row, std::ostream* out) { *out << row.name; }
};

class RebuildInterfaceTest : public ::testing::TestWithParam<InterfaceCase> {
protected:
  // Language and glass are shared by the process. Resetting them here also covers a test that an
  // assertion ends early, which lines at the end of its body would not.
  void TearDown() override {
    setAppInterfaceLanguage(InterfaceLanguage::english);
    setCurrentGlassMaterial(GlassMaterial::own);
  }
};

TEST_P(RebuildInterfaceTest, LogsTheLanguageAndGlassAndTakesThemUp) {
  const InterfaceCase& row = GetParam();
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  fixture.settings.setInterfaceLanguage(row.language);
  fixture.settings.setGlassMaterial(row.material);
  // Starts after launching and after the settings are stored, directly before the call, so the
  // first new line is the one the rebuild writes.
  VorellTest::LogWatch log;

  fixture.delegate->rebuildInterface();

  const auto lines = log.newLines();
  // front() on an empty list is undefined, so the test must stop here if nothing was logged.
  ASSERT_FALSE(lines.empty());
  // Drops the leading spaces. The line must hold some other character, as substr throws when
  // find_first_not_of finds none.
  const std::string first = lines.front().substr(lines.front().find_first_not_of(' '));
  EXPECT_EQ(first, row.line);
  EXPECT_EQ(appInterfaceLanguage(), row.language);
  EXPECT_EQ(currentGlassMaterial(), row.material);
  // The tray's panel is built again in the new language.
  const auto& items = fixture.delegate->statusMenu()->panel().items();
  // The expected label is worked out after the rebuild and so in the new language. The caption is
  // optional, and a missing one counts as different.
  EXPECT_EQ(items.at(Command::capture)->caption(),
            QString::fromStdString(commandLook(Command::capture, fixture.settings, false, std::nullopt).label));
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildInterfaceTest,
                         ::testing::Values(InterfaceCase{"germanOwn", InterfaceLanguage::german, GlassMaterial::own,
                                                         "interface made anew: language de, glass own"},
                                           InterfaceCase{"traditionalChineseSystem",
                                                         InterfaceLanguage::traditionalChinese, GlassMaterial::system,
                                                         "interface made anew: language zh-Hant, glass system"}),
                         VorellTest::CaseName());

// The flag as it stood, the setting as it now reads, and how many times the sample should then
// play.
struct SoundCase {
  const char* name;
  bool before;
  bool after;
  int samples;
  friend void PrintTo(const SoundCase& row, std::ostream* out) { *out << row.name; }
};

class ApplySettingsSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ApplySettingsSoundTest, PlaysTheSampleOnlyWhenSoundsComeOn) {
  const SoundCase& row = GetParam();
  DelegateFixture fixture;
  int played = 0;
  // Takes the place of the real sound and counts the calls.
  fixture.delegate->playSound = [&] { ++played; };
  // The shared flag holds what was last applied and the setting what is wanted now. Only off to on
  // may play: with before false and after true the count is 1, and with both true it stays 0.
  VorellPlatform::playsSoundsFlag = row.before;
  fixture.settings.setPlaysSounds(row.after);

  fixture.delegate->applySettings();

  EXPECT_EQ(played, row.samples);
  // The flag must follow the setting in all four cases, including those where nothing is played.
  EXPECT_EQ(VorellPlatform::playsSoundsFlag.load(), row.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplySettingsSoundTest,
                         ::testing::Values(SoundCase{"offToOn", false, true, 1}, SoundCase{"onToOff", true, false, 0},
                                           SoundCase{"onStaysOn", true, true, 0},
                                           SoundCase{"offStaysOff", false, false, 0}),
                         VorellTest::CaseName());

TEST(ApplySettingsTest, CopiesTheMirrorsAndRefreshesThePanelKeys) {
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  fixture.settings.setCapturesOwnWindows(true);
  fixture.settings.setLogsDetails(true);
  using Modifiers = KeyCombo::Modifiers;
  const KeyCombo combo{17, Modifiers{Modifiers::ctrl, Modifiers::alt}};
  fixture.settings.setShortcut(combo, ShortcutAction::grabText);

  fixture.delegate->applySettings();

  EXPECT_TRUE(capturesOwnWindowsFlag.load());
  EXPECT_TRUE(logsDetailsFlag());
  const auto& items = fixture.delegate->statusMenu()->panel().items();
  // The panel shows the combination in the words of displayText, so the expected text comes from
  // the same combination that was stored.
  EXPECT_EQ(items.at(Command::grabText)->detail(), QString::fromStdString(combo.displayText()));
  // Both flags outlive the fixture and would stay on for later tests.
  capturesOwnWindowsFlag = false;
  setLogsDetailsFlag(false);
}

using Identifier = HotkeyCenter::Identifier;
using Modifiers = KeyCombo::Modifiers;

TEST(ApplySettingsTest, AChangedShortcutIsGrabbedAndTheOneItReplacedLetGo) {
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  const auto id = static_cast<std::uint32_t>(Identifier::imageCapture);
  // A copy, because the entry under this id is about to hold another combination. at() throws if
  // launching did not grab the shortcut.
  const KeyCombo before = fixture.session.grabbed.at(id);
  const KeyCombo combo{40, Modifiers{Modifiers::ctrl, Modifiers::alt}};
  fixture.settings.setShortcut(combo, ShortcutAction::imageCapture);

  fixture.delegate->applySettings();
  // Presses by id, not by combination, so it checks that the id still leads to the capture after
  // its keys were exchanged.
  fixture.session.press(id);

  EXPECT_EQ(fixture.session.grabbed.at(id), combo);
  // Goes through all ids, since the old combination must not be left grabbed under a different one
  // either.
  for (const auto& [other, held] : fixture.session.grabbed) EXPECT_NE(held, before) << "id " << other;
  EXPECT_EQ(fixture.parts->calls, std::vector<std::string>{"capture"});
}

TEST(ApplySettingsTest, GrabsNothingAgainWhenNothingChangedOrWhileAShortcutIsRecorded) {
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  // A copy of the recorded calls. Equal records before and after show that unchanged settings
  // cause no release and new grab.
  const auto callsAfterLaunch = fixture.session.calls;

  fixture.delegate->applySettings();
  const auto callsAfterUnchanged = fixture.session.calls;
  // Lets go of all shortcuts, as while a new one is being recorded. The changed shortcut stored
  // next must not be grabbed by applySettings, or its keys would not reach the recorder.
  fixture.delegate->globalShortcuts().suspendAll();
  fixture.settings.setShortcut(KeyCombo{40, Modifiers{Modifiers::ctrl, Modifiers::alt}}, ShortcutAction::imageCapture);
  fixture.delegate->applySettings();

  EXPECT_EQ(callsAfterUnchanged, callsAfterLaunch);
  EXPECT_TRUE(fixture.session.grabbed.empty());
}

// A function gives the folder because the store's own folder is known only once the fixture
// exists. No value stands for the default folder, and a row that follows must return a value, as
// the test dereferences it.
struct FolderCase {
  const char* name;
  // The folder the settings name, from the captures folder the store had.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& had)> chosen;
  bool follows;
  friend void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.name; }
};

class ApplySettingsFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ApplySettingsFolderTest, TheCapturesGoWhereTheSettingsSay) {
  const FolderCase& row = GetParam();
  DelegateFixture fixture;
  const std::filesystem::path had = fixture.parts->captures.folder;
  int refreshed = 0;
  fixture.delegate->refreshCaptureLists = [&] { ++refreshed; };
  const auto chosen = row.chosen(had);
  // Puts the store in the default folder first, so that the setting then names the folder already
  // in use.
  if (!chosen) fixture.parts->captures.folder = CaptureStore::defaultFolder();
  fixture.settings.setCapturesFolder(chosen.value_or(CaptureStore::defaultFolder()));

  fixture.delegate->applySettings();
  // Applied twice on purpose: the second call finds the folder already taken up, so the lists are
  // refreshed once and not twice.
  fixture.delegate->applySettings();

  const auto expected = (row.follows ? *chosen : fixture.parts->captures.folder).lexically_normal();
  EXPECT_EQ(fixture.parts->captures.folder.lexically_normal(), expected);
  EXPECT_EQ(refreshed, row.follows ? 1 : 0);
  if (!row.follows) return;
  // The next capture is named in the new folder.
  const auto url = fixture.parts->captures.newCaptureURL("next", "png", true);
  // The result holds either a path or something else, and std::get throws if it is not the path.
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(url));
  EXPECT_EQ(std::get<std::filesystem::path>(url).parent_path().lexically_normal(), expected);
}

// Dividing by an empty path adds a slash at the end: "/a/captures" becomes "/a/captures/". That is
// the same folder written differently, so it must not count as a change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplySettingsFolderTest,
    ::testing::Values(
        FolderCase{"anotherFolder", [](const auto& had) { return std::optional(had / "elsewhere"); }, true},
        FolderCase{"theSameWrittenWithASlash", [](const auto& had) { return std::optional(had / ""); }, false},
        FolderCase{"theDefaultChosenWhenInUse", [](const auto&) { return std::optional<std::filesystem::path>(); },
                   false}),
    VorellTest::CaseName());

TEST(ApplySettingsTest, ANewLanguageBuildsTheInterfaceAgainInIt) {
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  const auto& items = fixture.delegate->statusMenu()->panel().items();
  // Copied out before the rebuild. The panel is fetched again afterwards, since the reference
  // above may point into the one that was replaced.
  const auto english = items.at(Command::capture)->caption();
  fixture.settings.setInterfaceLanguage(InterfaceLanguage::german);

  fixture.delegate->applySettings();

  const auto german = fixture.delegate->statusMenu()->panel().items().at(Command::capture)->caption();
  // Worked out while the new language is still on. After the reset two lines below, the label
  // would be the English one.
  const std::string expected = commandLook(Command::capture, fixture.settings, false, std::nullopt).label;
  const InterfaceLanguage taken = appInterfaceLanguage();
  setAppInterfaceLanguage(InterfaceLanguage::english);
  EXPECT_EQ(taken, InterfaceLanguage::german);
  EXPECT_NE(german, english);
  // A missing caption becomes an empty string and fails the comparison without throwing.
  EXPECT_EQ(german.value_or(QString()).toStdString(), expected);
}

// The Exec value of an entry file, or empty.
std::string execLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // A file that cannot be opened fails at the first read, so the loop is skipped and the result is
  // empty. The first match wins: "Exec=/opt/app" gives "/opt/app", the prefix being 5 characters
  // long.
  while (std::getline(in, line)) {
    if (line.starts_with("Exec=")) return line.substr(5);
  }
  return {};
}

TEST(OpenAtLoginTest, WritesAndRemovesTheAutostartEntry) {
  VorellTest::TemporaryFolder config;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the text getenv points to. The pointer itself is
  // later just tested for null, to tell an unset variable from an empty one.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const auto entry = config.path() / "autostart" / (Product::bundleIdentifier() + ".desktop");

  // All results are gathered before any is checked, so the environment is restored first. Turning
  // on or off a second time must succeed as well, also when there is no entry left to remove.
  const auto turnedOn = setOpensAtLogin(true);
  const bool onAfterTurningOn = opensAtLogin();
  const std::string exec = execLine(entry);
  const auto turnedOnAgain = setOpensAtLogin(true);
  const auto turnedOff = setOpensAtLogin(false);
  const auto turnedOffAgain = setOpensAtLogin(false);

  if (saved) {
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // No value means success; a failure would come back as text.
  EXPECT_EQ(turnedOn, std::nullopt);
  EXPECT_TRUE(onAfterTurningOn);
  // The running program is the test binary, so its own path is the one expected in the entry.
  EXPECT_EQ(exec, desktopEntryExecArgument(QCoreApplication::applicationFilePath().toStdString()));
  EXPECT_EQ(turnedOnAgain, std::nullopt);
  EXPECT_EQ(turnedOff, std::nullopt);
  EXPECT_EQ(turnedOffAgain, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(entry));
}

// An entry kept in a dotfiles folder through a link stays there, and its link stays.
TEST(OpenAtLoginTest, TheEntryEndsOldOrNewWhateverFails) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved ? saved : "";

  // Hands the helper a function that turns the entry on with the given calls, through which its
  // failures can reach the steps. The function clears away its own link and folder, so it can be
  // run again on the same place.
  VorellTest::expectOldOrNewWhateverFails(Product::bundleIdentifier() + ".desktop",
                                          [](const std::filesystem::path& folder, const TransactionCalls& calls) {
                                            // A sibling of the given folder, so that the link and
                                            // its parent do not turn up among the files inside it.
                                            const auto config = folder.parent_path() / "config";
                                            std::filesystem::create_directory(config);
                                            // A link left behind would make creating the new one
                                            // throw. Removing one that is not there does no harm.
                                            std::filesystem::remove(config / "autostart");
                                            // The entry is written to config/autostart but lands
                                            // in the given folder, as with a linked dotfiles
                                            // folder.
                                            std::filesystem::create_directory_symlink(folder, config / "autostart");
                                            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
                                            auto failure = setOpensAtLogin(true, calls);
                                            // remove takes away the link and not the folder behind
                                            // it, so the entry stays. It has to go first, because
                                            // a folder that is not empty cannot be removed.
                                            std::filesystem::remove(config / "autostart");
                                            std::filesystem::remove(config);
                                            return failure;
                                          });

  if (saved) {
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(OpenAtLoginTest, AnAutostartFolderThatCannotBeMadeIsReported) {
  VorellTest::TemporaryFolder config;
  // An ordinary file under the folder's name makes creating the folder fail whatever rights the
  // user has. The temporary stream closes at the end of this statement, so the file exists before
  // the call.
  std::ofstream(config.path() / "autostart") << "a file where the folder goes";
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

  const auto failure = setOpensAtLogin(true);

  if (saved) {
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
}

}  // namespace
