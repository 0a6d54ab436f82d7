/*
 * Checks how settings stored under an earlier application name move to the current one. The first
 * part tests rules that work on values alone: which keys to copy, which captures folder to keep
 * and which window keys to rename or drop. The second part runs the two launch steps over domains
 * in a temporary folder and looks at the resulting domain and the log. A marker key in the current
 * domain links the launches: once it is set, the copy is not made again. The window step must
 * follow the copy, because it renames keys that the copy has just brought in.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Settings/Carryover.h"
#include "VorellCore/Settings/CarryoverAtLaunch.h"
#include "tests/Support/TemporaryFolder.h"

#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <set>

using namespace Vorell;
using Vorell::Defaults;
using Vorell::DefaultsDictionary;
using Vorell::DefaultsValue;

namespace {

// ---- The pure rules ----

TEST(CarryoverTest, CarriesOnlyKeysTheCurrentDomainLacks) {
  // showsLauncher is in both dictionaries with different values, so its absence from the result
  // shows that the current value wins.
  DefaultsDictionary earlier{
      {"playsSounds", true}, {"showsLauncher", false}, {"recentColors", Vorell::DefaultsArray{"#FF0000", "#00FF00"}}};
  DefaultsDictionary current{{"showsLauncher", true}, {"captureDelay", 3}};

  // The result holds just the additions, not a merged dictionary: captureDelay, which the current
  // domain alone has, is absent.
  EXPECT_EQ(Carryover::carryOver(earlier, current),
            (DefaultsDictionary{{"playsSounds", true}, {"recentColors", Vorell::DefaultsArray{"#FF0000", "#00FF00"}}}));
  // With nothing in the current domain the earlier one is carried whole, and with nothing earlier
  // the result is empty.
  EXPECT_EQ(Carryover::carryOver(earlier, {}), earlier);
  EXPECT_EQ(Carryover::carryOver({}, current), DefaultsDictionary{});
}

struct FolderCase {
  const char* name;
  // The folder the user has set, if there is one. It rules out the earlier folder even when that
  // is the one folder that exists.
  std::optional<std::filesystem::path> configured;
  bool earlierExists;
  bool currentExists;
  std::optional<std::filesystem::path> expected;
  friend void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.name; }
};

class EarlierFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(EarlierFolderTest, TakesTheEarlierFolderOnlyWhenNothingElseIsInUse) {
  const auto& row = GetParam();
  // Stands in for the disk: the lambda below answers from this set, so no real folder is needed or
  // touched.
  std::set<std::filesystem::path> existing;
  if (row.earlierExists) existing.insert("/pictures/Orbek");
  if (row.currentExists) existing.insert("/pictures/Vorell");

  auto folder = Carryover::earlierCapturesFolder(row.configured, "/pictures/Orbek", "/pictures/Vorell",
                                                 [&](const auto& path) { return existing.contains(path); });

  EXPECT_EQ(folder, row.expected);
}

// Of these rows one yields a folder: nothing configured, the earlier folder present and the
// current one absent. An empty result means that there is nothing to take over.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierFolderTest,
    ::testing::Values(FolderCase{"onlyEarlierExists", std::nullopt, true, false, "/pictures/Orbek"},
                      FolderCase{"bothExist", std::nullopt, true, true, std::nullopt},
                      FolderCase{"neitherExists", std::nullopt, false, false, std::nullopt},
                      FolderCase{"onlyCurrentExists", std::nullopt, false, true, std::nullopt},
                      FolderCase{"configuredIsNeverReplaced", "/data/shots", true, false, std::nullopt}),
    VorellTest::CaseName{});

struct WindowStateCase {
  const char* name;
  DefaultsDictionary domain;
  // The first part holds the values to set under current names, the second the earlier keys to
  // remove.
  Carryover::WindowStateChange expected;
  friend void PrintTo(const WindowStateCase& row, std::ostream* out) { *out << row.name; }
};

class WindowStateTest : public ::testing::TestWithParam<WindowStateCase> {};

TEST_P(WindowStateTest, MovesEarlierWindowKeysAndDropsTheOldOnes) {
  EXPECT_EQ(Carryover::carriedWindowState(GetParam().domain), GetParam().expected);
}

// A renamed key keeps its value: OrbekEditorHistoryWidth 240 becomes VorellEditorHistoryWidth 240,
// and the old key is listed for removal. When both names are present the earlier value is
// discarded, yet its key still goes. In the last row six earlier keys yield four new ones; the
// settings pane and the split view frames have no successor and are just removed. Keys that
// already have current names, or have nothing to do with windows, cause no change.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStateTest,
    ::testing::Values(WindowStateCase{"nothingToDo", {{"playsSounds", true}, {"VorellEditorHistoryWidth", 200}}, {}},
                      WindowStateCase{"earlierKeyMoves",
                                      {{"OrbekEditorHistoryWidth", 240}},
                                      {{{"VorellEditorHistoryWidth", 240}}, {"OrbekEditorHistoryWidth"}}},
                      WindowStateCase{"currentValueWinsAndEarlierGoes",
                                      {{"NSWindow Frame OrbekEditorWindow", "0 0 800 600"},
                                       {"NSWindow Frame VorellEditorWindow", "10 10 900 700"}},
                                      {{}, {"NSWindow Frame OrbekEditorWindow"}}},
                      WindowStateCase{"droppedKeysGo", {{"OrbekSettingsPane", "general"}}, {{}, {"OrbekSettingsPane"}}},
                      WindowStateCase{"everythingInTableOrder",
                                      {{"NSWindow Frame OrbekLibraryWindow", "1"},
                                       {"NSWindow Frame OrbekEditorWindow", "2"},
                                       {"OrbekEditorHistoryWidth", 3},
                                       {"OrbekEditorHistoryHidden", true},
                                       {"NSSplitView Subview Frames OrbekEditorHistory", "4"},
                                       {"OrbekSettingsPane", "5"}},
                                      {{{"NSWindow Frame VorellLibraryWindow", "1"},
                                        {"NSWindow Frame VorellEditorWindow", "2"},
                                        {"VorellEditorHistoryWidth", 3},
                                        {"VorellEditorHistoryHidden", true}},
                                       {"OrbekSettingsPane", "NSSplitView Subview Frames OrbekEditorHistory",
                                        "OrbekEditorHistoryHidden", "OrbekEditorHistoryWidth",
                                        "NSWindow Frame OrbekEditorWindow", "NSWindow Frame OrbekLibraryWindow"}}}),
    VorellTest::CaseName{});

// ---- The run at launch, over real domain files ----

constexpr const char* current = "app.vorell.Vorell";
constexpr const char* earlier = "app.orbek.Orbek";
// The launch step gets this domain before the other earlier one, so its settings are preferred
// when both are filled.
constexpr const char* older = "app.orbek.OrbekBeta";

struct LaunchCase {
  const char* name;
  // Pairs of domain name and contents, written before the launch. The current domain can be among
  // them.
  std::vector<std::pair<const char*, DefaultsDictionary>> domainsBefore;
  // The identity the program runs under. When it is missing or is an earlier name, nothing is
  // copied and even the marker is not set.
  std::optional<std::string> bundleIdentifier;
  bool earlierFolderExists;
  bool defaultFolderExists;
  // The current domain after the launch, and the text of its log line if it logs one.
  DefaultsDictionary expected;
  std::optional<std::string> logged;
  friend void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.name; }
};

// GoogleTest builds a new fixture for each test, so domains and the set of existing folders start
// empty. The log is not reset here, which is why the tests compare it before and after.
class CarryoverAtLaunchTest : public ::testing::TestWithParam<LaunchCase> {
protected:
  // Runs both steps in launch order. The copy brings window keys over under their Orbek names, and
  // the second step renames or drops them in the current domain. In reverse order they would still
  // carry the old names after this launch.
  void launch(const std::optional<std::string>& bundleIdentifier) {
    carryOverFromEarlierName(defaults, bundleIdentifier, {older, earlier}, "/pictures/Orbek", "/pictures/Vorell",
                             [&](const auto& path) { return existing.contains(path); });
    carryOverWindowState(defaults, bundleIdentifier);
  }

  // Must be declared before defaults: members are initialized in this order, and defaults takes
  // its path from here. Destruction runs the other way round, so this member is destroyed after
  // the pointer to defaults.
  VorellTest::TemporaryFolder folder;
  std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(folder.path(), current);
  // Filled by a test before it calls launch(), which reads it through the lambda. Left empty,
  // neither captures folder exists.
  std::set<std::filesystem::path> existing;
};

TEST_P(CarryoverAtLaunchTest, CarriesOverOnceWithoutOverwriting) {
  const auto& row = GetParam();
  for (const auto& [name, contents] : row.domainsBefore) defaults->setPersistentDomain(contents, name);
  if (row.earlierFolderExists) existing.insert("/pictures/Orbek");
  if (row.defaultFolderExists) existing.insert("/pictures/Vorell");
  auto linesBefore = recentLogLines();

  launch(row.bundleIdentifier);

  // The whole domain is compared, so a leftover earlier key fails the test just as a missing one
  // does.
  EXPECT_EQ(defaults->dictionaryRepresentation(), row.expected);
  auto lines = recentLogLines();
  if (row.logged) {
    // Stops the test before back() is called on an empty list, which would be undefined behavior.
    ASSERT_FALSE(lines.empty());
    // The first eight characters vary from line to line and are cut off; three spaces and the
    // message remain. The newest line is expected last.
    EXPECT_EQ(lines.back().substr(8), "   " + *row.logged);
  } else {
    // Comparing whole lists shows that the launch logged nothing, whatever lines earlier tests
    // left behind.
    EXPECT_EQ(lines, linesBefore);
  }
}

// Two settings, so a row logs 2 when the current domain is empty and 1 when that domain already
// has showsLauncher.
const DefaultsDictionary earlierSettings{{"playsSounds", true}, {"showsLauncher", false}};

// The logged count is of copied keys, taken before the window step: three are counted in the
// window row although one ends up as a new key. A capturesFolder set because the earlier folder
// was taken over is not counted. The log names the last part of the folder path, so "/data/shots/"
// gives "shots". An empty earlier domain is skipped, but after the first filled one the search
// ends, so playsSounds is not added to captureDelay. A marker stored as "YES" counts as set and
// stays a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarryoverAtLaunchTest,
    ::testing::Values(
        LaunchCase{"noEarlierDomainSetsOnlyTheMarker",
                   {},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", true}},
                   std::nullopt},
        LaunchCase{"currentValuesWin",
                   {{earlier, earlierSettings}, {current, {{"showsLauncher", true}}}},
                   current,
                   false,
                   true,
                   {{"carriedOverFromEarlierName", true}, {"showsLauncher", true}, {"playsSounds", true}},
                   "carried over 1 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"noCurrentDomain",
                   {{earlier, earlierSettings}},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"showsLauncher", false}, {"playsSounds", true}},
                   "carried over 2 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"earlierFolderTakenOver",
                   {{earlier, {{"playsSounds", true}}}},
                   current,
                   true,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"playsSounds", true}, {"capturesFolder", "/pictures/Orbek"}},
                   "carried over 1 setting(s) from Orbek; captures in Orbek"},
        LaunchCase{"bothFoldersExist",
                   {{earlier, {{"playsSounds", true}}}},
                   current,
                   true,
                   true,
                   {{"carriedOverFromEarlierName", true}, {"playsSounds", true}},
                   "carried over 1 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"configuredFolderKept",
                   {{earlier, {{"playsSounds", true}}}, {current, {{"capturesFolder", "/data/shots/"}}}},
                   current,
                   true,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"playsSounds", true}, {"capturesFolder", "/data/shots/"}},
                   "carried over 1 setting(s) from Orbek; captures in shots"},
        LaunchCase{"earlierFolderSettingIsCarriedLikeAnyOther",
                   {{earlier, {{"capturesFolder", "/data/orbek shots"}}}},
                   current,
                   true,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"capturesFolder", "/data/orbek shots"}},
                   "carried over 1 setting(s) from Orbek; captures in orbek shots"},
        LaunchCase{"windowStateMovedAndDropped",
                   {{earlier,
                     {{"NSWindow Frame OrbekEditorWindow", "0 0 800 600"},
                      {"OrbekEditorHistoryWidth", 220},
                      {"OrbekSettingsPane", "capture"}}},
                    {current, {{"NSWindow Frame VorellEditorWindow", "5 5 900 700"}}}},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", true},
                    {"NSWindow Frame VorellEditorWindow", "5 5 900 700"},
                    {"VorellEditorHistoryWidth", 220}},
                   "carried over 3 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"firstEmptyEarlierDomainSkipped",
                   {{older, {}}, {earlier, {{"captureDelay", 10}}}},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"captureDelay", 10}},
                   "carried over 1 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"onlyTheFirstFilledEarlierDomain",
                   {{older, {{"captureDelay", 3}}}, {earlier, {{"playsSounds", true}}}},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", true}, {"captureDelay", 3}},
                   "carried over 1 setting(s) from Orbek; captures in Vorell"},
        LaunchCase{"markerAlreadySet",
                   {{earlier, earlierSettings}, {current, {{"carriedOverFromEarlierName", true}}}},
                   current,
                   true,
                   false,
                   {{"carriedOverFromEarlierName", true}},
                   std::nullopt},
        LaunchCase{"markerReadWithTheDefaultsCoercion",
                   {{earlier, earlierSettings}, {current, {{"carriedOverFromEarlierName", "YES"}}}},
                   current,
                   false,
                   false,
                   {{"carriedOverFromEarlierName", "YES"}},
                   std::nullopt},
        LaunchCase{
            "runningUnderTheEarlierIdentity", {{earlier, earlierSettings}}, earlier, false, false, {}, std::nullopt},
        LaunchCase{"noBundleIdentifier", {{earlier, earlierSettings}}, std::nullopt, false, false, {}, std::nullopt}),
    VorellTest::CaseName{});

// TEST_F on a parameterized fixture works as long as the test does not call GetParam(), since
// there is no row here.
TEST_F(CarryoverAtLaunchTest, ASecondLaunchNeverReadsTheEarlierDomainAgain) {
  // No earlier domain exists yet, so this launch copies nothing but still sets the marker.
  launch(current);
  // Written after the marker: if the second launch read this domain, playsSounds would appear in
  // the result and a line in the log.
  defaults->setPersistentDomain({{"playsSounds", true}, {"OrbekSettingsPane", "general"}}, earlier);
  auto linesBefore = recentLogLines();

  launch(current);

  EXPECT_EQ(defaults->dictionaryRepresentation(), (DefaultsDictionary{{"carriedOverFromEarlierName", true}}));
  EXPECT_EQ(recentLogLines(), linesBefore);
}

// The marker decides whether the copy runs, and the keys already present decide what it may write.
// Removing the marker therefore repeats the copy without undoing later changes.
TEST_F(CarryoverAtLaunchTest, AMarkerRemovedByHandRunsTheCopyAgainForMissingKeysOnly) {
  defaults->setPersistentDomain({{"playsSounds", true}, {"captureDelay", 10}}, earlier);
  launch(current);
  // Differs from the earlier domain's 10, so the final 3 proves that the second copy left the
  // existing key alone.
  defaults->setInteger("captureDelay", 3);
  defaults->remove("carriedOverFromEarlierName");

  launch(current);

  EXPECT_EQ(defaults->dictionaryRepresentation(),
            (DefaultsDictionary{{"carriedOverFromEarlierName", true}, {"playsSounds", true}, {"captureDelay", 3}}));
}

}  // namespace
