/*
 * Checks the texts that describe the running program, namely its version, its startup line and its
 * kind of build, and the language list written to its settings. The text functions are compared
 * with literal strings, so a change of wording has to be made here too. The language test works on
 * two settings domains kept in a temporary folder.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellCore/Shell/SystemLanguageList.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct VersionCase {
  const char* name;
  const char* shortVersion;
  const char* buildNumber;
  const char* text;
  // GoogleTest finds this friend when it prints a parameter, so a failure shows the row's name
  // instead of the raw bytes of the struct.
  friend void PrintTo(const VersionCase& row, std::ostream* out) { *out << row.name; }
};

class AppVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AppVersionTextTest, ShowsVersionAndBuild) {
  EXPECT_EQ(appVersionText(GetParam().shortVersion, GetParam().buildNumber), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppVersionTextTest,
                         ::testing::Values(VersionCase{"both", "1.2", "34", "1.2 (34)"},
                                           VersionCase{"noBuild", "1.2", "", "1.2 (\u2013)"},
                                           VersionCase{"developmentBuild", "", "34", "development build"}),
                         VorellTest::CaseName{});

// The last argument picks the kind of build, false for shipping and true for developer, so both
// wordings are tested in whichever build runs the test. The version text is inserted as given:
// "1.2 (34)" appears unchanged after the program's name.
TEST(StartupLineTest, NamesVersionSystemScreensAndTheKindOfBuild) {
  EXPECT_EQ(startupLine("1.2 (34)", "Debian GNU/Linux 12 (bookworm)", 2, false),
            "Vorell 1.2 (34) started on Debian GNU/Linux 12 (bookworm), 2 screen(s); Vorell shipping build: "
            "developer options are off");
  EXPECT_EQ(startupLine("development build", "Fedora Linux 40", 1, true),
            "Vorell development build started on Fedora Linux 40, 1 screen(s); Vorell developer build: developer "
            "options are on");
}

// The test build is a developer build; a shipping build's own line is checked by configuring one
// (scripts/check-shipping.sh), and the texts above are the ones each build chooses between.
TEST(StartupLineTest, ThisBuildSaysWhatItIs) {
  // The shorter overloads must agree with the ones that are told the kind of build. Comparing with
  // isDeveloperBuild() rather than a fixed value keeps this true in either build.
  EXPECT_EQ(startupLine("1.2 (34)", "Linux", 1), startupLine("1.2 (34)", "Linux", 1, isDeveloperBuild()));
  EXPECT_EQ(buildDescription(), buildDescription(isDeveloperBuild()));
}

struct LanguageListCase {
  const char* name;
  InterfaceLanguage language;
  std::vector<std::string> list;
  friend void PrintTo(const LanguageListCase& row, std::ostream* out) { *out << row.name; }
};

class SystemLanguageListTest : public ::testing::TestWithParam<LanguageListCase> {};

// Written into the application's own domain only; the shared domain stays as it was.
TEST_P(SystemLanguageListTest, WritesTheChosenLanguageFirstIntoTheOwnDomain) {
  VorellTest::TemporaryFolder folder;
  // Both domains share one folder and differ in name alone, so a write that went to the wrong one
  // would show up in the checks.
  Vorell::Defaults own(folder.path(), "app.vorell.Vorell");
  Vorell::Defaults global(folder.path(), "global");
  // German is in none of the expected lists, so finding it afterwards shows that the shared list
  // was left alone.
  global.setObject("AppleLanguages", Vorell::DefaultsValue(Vorell::DefaultsArray{"de-DE"}));

  writeSystemLanguageList(own, GetParam().language);

  // Arrays are compared element by element, so the order of the languages counts as well as their
  // presence.
  Vorell::DefaultsArray expected(GetParam().list.begin(), GetParam().list.end());
  EXPECT_EQ(own.arrayForKey("AppleLanguages"), expected);
  EXPECT_EQ(global.arrayForKey("AppleLanguages"), Vorell::DefaultsArray{"de-DE"});
}

// The chosen language comes first, followed by fallbacks that do not repeat it: English is
// followed by zh-Hant-TW, Traditional Chinese by en-US, and Korean by both.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLanguageListTest,
    ::testing::Values(LanguageListCase{"japanese", InterfaceLanguage::japanese, {"ja-JP", "en-US"}},
                      LanguageListCase{"english", InterfaceLanguage::english, {"en-US", "zh-Hant-TW"}},
                      LanguageListCase{"korean", InterfaceLanguage::korean, {"ko-KR", "en-US", "zh-Hant-TW"}},
                      LanguageListCase{
                          "traditionalChinese", InterfaceLanguage::traditionalChinese, {"zh-Hant-TW", "en-US"}}),
    VorellTest::CaseName{});

}  // namespace
