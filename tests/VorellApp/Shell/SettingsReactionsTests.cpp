#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Shell/OpenAtLogin.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Shell/AutostartEntry.h"

#include "VorellPlatform/Sound/CaptureSound.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace Vorell;

namespace {

using VorellTest::DelegateFixture;

struct InterfaceCase {
  const char* name;
  InterfaceLanguage language;
  GlassMaterial material;
  std::string line;
  friend void PrintTo(const InterfaceCase& row, std::ostream* out) { *out << row.name; }
};

class RebuildInterfaceTest : public ::testing::TestWithParam<InterfaceCase> {
protected:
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
  VorellTest::LogWatch log;

  fixture.delegate->rebuildInterface();

  const auto lines = log.newLines();
  ASSERT_FALSE(lines.empty());
  const std::string first = lines.front().substr(lines.front().find_first_not_of(' '));
  EXPECT_EQ(first, row.line);
  EXPECT_EQ(appInterfaceLanguage(), row.language);
  EXPECT_EQ(currentGlassMaterial(), row.material);
  // The tray's panel is built again in the new language.
  const auto& items = fixture.delegate->statusMenu()->panel().items();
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
  fixture.delegate->playSound = [&] { ++played; };
  VorellPlatform::playsSoundsFlag = row.before;
  fixture.settings.setPlaysSounds(row.after);

  fixture.delegate->applySettings();

  EXPECT_EQ(played, row.samples);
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
  const KeyCombo combo{17, Modifiers{Modifiers::command, Modifiers::option}};
  fixture.settings.setShortcut(combo, ShortcutAction::grabText);

  fixture.delegate->applySettings();

  EXPECT_TRUE(capturesOwnWindowsFlag.load());
  EXPECT_TRUE(logsDetailsFlag());
  const auto& items = fixture.delegate->statusMenu()->panel().items();
  EXPECT_EQ(items.at(Command::grabText)->detail(), QString::fromStdString(combo.displayText()));
  capturesOwnWindowsFlag = false;
  setLogsDetailsFlag(false);
}

// The Exec value of an entry file, or empty.
std::string execLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Exec=")) return line.substr(5);
  }
  return {};
}

TEST(OpenAtLoginTest, WritesAndRemovesTheAutostartEntry) {
  VorellTest::TemporaryFolder config;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const auto entry = config.path() / "autostart" / (Product::bundleIdentifier() + ".desktop");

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
  EXPECT_EQ(turnedOn, std::nullopt);
  EXPECT_TRUE(onAfterTurningOn);
  EXPECT_EQ(exec, desktopEntryExecArgument(QCoreApplication::applicationFilePath().toStdString()));
  EXPECT_EQ(turnedOnAgain, std::nullopt);
  EXPECT_EQ(turnedOff, std::nullopt);
  EXPECT_EQ(turnedOffAgain, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(OpenAtLoginTest, AnAutostartFolderThatCannotBeMadeIsReported) {
  VorellTest::TemporaryFolder config;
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
