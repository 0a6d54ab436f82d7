/*
 * Checks how developer options are read from the command line and, for the preview, applied to the
 * running program. The lookups take the argument list as a parameter, with the program's name
 * first. Folder options also touch the disk, and the last test changes state shared by the whole
 * process, so both kinds put back what they altered before checking their results.
 */
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct LookupCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> value;
  friend void PrintTo(const LookupCase& row, std::ostream* out) { *out << row.name; }
};

class OptionLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(OptionLookupTest, TakesTheArgumentAfterTheFirstOccurrence) {
  EXPECT_EQ(valueForOption("--check-sheet", GetParam().arguments), GetParam().value);
}

// The argument after the option is taken as it stands, even when it looks like an option itself.
// The first argument is the program and is skipped, so an option in that place is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionLookupTest,
    ::testing::Values(LookupCase{"absent", {"vorell", "--check-language", "a"}, std::nullopt},
                      LookupCase{"last", {"vorell", "--check-sheet"}, std::nullopt},
                      LookupCase{"repeated", {"vorell", "--check-sheet", "A", "--check-sheet", "B"}, "A"},
                      LookupCase{"valueIsAnOption", {"vorell", "--check-sheet", "--seed"}, "--seed"},
                      LookupCase{"programIsNeverAnOption", {"--check-sheet", "A"}, std::nullopt},
                      LookupCase{"empty", {}, std::nullopt}),
    VorellTest::CaseName{});

TEST(FolderForOptionTest, MakesTheFirstFolderRelativeToTheCurrentFolderAndNothingElse) {
  VorellTest::TemporaryFolder folder;
  // The current folder belongs to the whole process. It is put back before the first assertion,
  // because a failed ASSERT_TRUE leaves the test at once and later tests would start in the wrong
  // place.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());

  const auto found = folderForOption("--check-sheet", {"vorell", "--check-sheet", "A/report", "--check-sheet", "B"});
  const auto last = folderForOption("--check-sheet", {"vorell", "--check-sheet"});
  std::filesystem::current_path(previous);

  ASSERT_TRUE(found);
  EXPECT_EQ(*found, folder / "A/report");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "A/report"));
  // Only the first occurrence is used, so no folder is made for the repeated option.
  EXPECT_FALSE(std::filesystem::exists(folder / "B"));
  EXPECT_FALSE(last);
}

// A file stands where the parent folder should be, so no folder can be made. The path is returned
// all the same, and having a value therefore does not prove that the folder exists.
TEST(FolderForOptionTest, GivesAFolderThatCannotBeMade) {
  VorellTest::TemporaryFolder folder;
  VorellTest::writeFile(folder / "file", "in the way");

  const auto found = folderForOption("--check-sheet", {"vorell", "--check-sheet", (folder / "file/report").string()});

  ASSERT_TRUE(found);
  EXPECT_EQ(*found, folder / "file/report");
}

// Two hyphens at the start are enough, even with nothing after them; a single hyphen is not. The
// program's own name does not count, and an empty list must be accepted.
TEST(AnyDeveloperOptionTest, LooksPastTheProgramForTwoHyphens) {
  EXPECT_TRUE(anyDeveloperOption({"vorell", "--"}));
  EXPECT_TRUE(anyDeveloperOption({"vorell", "folder", "--seed"}));
  EXPECT_FALSE(anyDeveloperOption({"--check-sheet"}));
  EXPECT_FALSE(anyDeveloperOption({"vorell", "-v", "folder"}));
  EXPECT_FALSE(anyDeveloperOption({}));
}

struct KnobCase {
  const char* name;
  std::vector<std::string> arguments;
  PreviewKnobs knobs;
  friend void PrintTo(const KnobCase& row, std::ostream* out) { *out << row.name; }
};

class PreviewKnobsTest : public ::testing::TestWithParam<KnobCase> {};

TEST_P(PreviewKnobsTest, ComparesValuesExactly) {
  // The program's name goes in front because the lookup skips the first argument; without it the
  // option itself would be skipped.
  std::vector<std::string> arguments{"vorell"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());

  EXPECT_EQ(previewKnobs(arguments), GetParam().knobs);
}

// The knobs stand in the order language, glass, dark, increased contrast. An unknown language or
// glass leaves its knob unset, but an unknown appearance or contrast sets false: "Dark" with a
// capital means light. An option without a value leaves its knob unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewKnobsTest,
    ::testing::Values(
        KnobCase{"none", {}, {}}, KnobCase{"languageCode", {"--language", "ja"}, {InterfaceLanguage::japanese}},
        KnobCase{"languageInCapitals", {"--language", "JA"}, {}},
        KnobCase{"glassOwn", {"--glass", "own"}, {std::nullopt, GlassMaterial::own}},
        KnobCase{"glassCapitalSystem", {"--glass", "System"}, {}},
        KnobCase{"appearanceDark", {"--appearance", "dark"}, {std::nullopt, std::nullopt, true}},
        KnobCase{"appearanceCapitalDarkIsLight", {"--appearance", "Dark"}, {std::nullopt, std::nullopt, false}},
        KnobCase{"contrastIncreased", {"--contrast", "increased"}, {std::nullopt, std::nullopt, std::nullopt, true}},
        KnobCase{"contrastIncrease", {"--contrast", "increase"}, {std::nullopt, std::nullopt, std::nullopt, false}},
        KnobCase{"knobWithoutValue", {"--language", "de", "--contrast"}, {InterfaceLanguage::german}}),
    VorellTest::CaseName{});

TEST(PreviewKnobsTest, ApplyingSetsTheRunsLookWhichTheDesktopCannotUndo) {
  // Language and desktop appearance are global, so they are saved here and set again below. The
  // two overrides are simply cleared, which assumes that none was set before this test.
  const InterfaceLanguage language = appInterfaceLanguage();
  const DesktopAppearance desktop = desktopAppearance();

  const PreviewKnobs knobs =
      applyPreviewKnobs({"vorell", "--appearance", "dark", "--contrast", "x", "--language", "fr", "--glass", "system"});
  // A change of the desktop arriving after the knobs must not displace them.
  setDesktopAppearance({false, true});
  // Results are copied out before the resets below, which would change what these functions
  // return.
  const StandardAppearance appearance = currentAppearance();
  const std::optional<bool> contrast = highContrastOverride();
  const InterfaceLanguage applied = appInterfaceLanguage();
  setDarkAppearanceOverride(std::nullopt);
  setHighContrastOverride(std::nullopt);
  setAppInterfaceLanguage(language);
  setDesktopAppearance(desktop);

  EXPECT_EQ(appearance, StandardAppearance::dark);
  // The contrast value "x" is unknown, so the override is set to false rather than left empty.
  EXPECT_EQ(contrast, false);
  EXPECT_EQ(applied, InterfaceLanguage::french);
  EXPECT_EQ(knobs.glass, GlassMaterial::system);
}

}  // namespace
