/*
 * Checks two ways in which a developer run leaves the user's settings as they were. Leftover
 * settings files of single runs are recognised by name and deleted, while other files stay. A
 * snapshot taken before a run is put back afterwards, and the test compares the settings file
 * itself, not just the values read through Defaults.
 */
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Developer/SettingsSnapshot.h"
#include "VorellCore/Developer/StaleRunDefaults.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

struct StaleNameCase {
  const char* name;
  const char* file;
  bool stale;
  friend void PrintTo(const StaleNameCase& row, std::ostream* out) { *out << row.name; }
};

class StaleRunDefaultsTest : public ::testing::TestWithParam<StaleNameCase> {};

// Each row tests the name rule and the deletion together, so the two cannot drift apart: a stale
// name must be gone and counted once, any other must survive with nothing counted.
TEST_P(StaleRunDefaultsTest, RemovesOnlyPerRunSettings) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / GetParam().file, "{}");

  const auto removed = removeStaleRunDefaults(folder.path());

  EXPECT_EQ(isStaleRunDefaultsName(GetParam().file), GetParam().stale);
  EXPECT_EQ(std::filesystem::exists(folder / GetParam().file), !GetParam().stale);
  EXPECT_EQ(removed.size(), GetParam().stale ? 1u : 0u);
}

// A stale name needs a kind in small letters, a whole UUID in either case and .json at its very
// end. The short one has 11 digits in its last group instead of 12, and the corrupt copy has text
// after .json. The preview diagnostics file is stale without a UUID.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleRunDefaultsTest,
    ::testing::Values(
        StaleNameCase{"upperCaseUuid", "vorell-record-test-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json", true},
        StaleNameCase{"lowerCaseUuid", "vorell-rehearse-first-run-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.json", true},
        StaleNameCase{"previewDiagnostics", "vorell-preview-diagnostics.json", true},
        StaleNameCase{"noUuid", "vorell-record-test-.json", false},
        StaleNameCase{"shortUuid", "vorell-record-test-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F.json", false},
        StaleNameCase{"capitalKind", "vorell-Record-test-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json", false},
        StaleNameCase{"ownDomain", "app.vorell.Vorell.json", false},
        StaleNameCase{"corruptKeptAside",
                      "vorell-record-test-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json.corrupt-20260101-120000", false},
        StaleNameCase{"otherFormat", "vorell-record-test-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.plist", false}),
    VorellTest::CaseName{});

TEST(StaleRunDefaultsTest, AFolderThatCannotBeListedStopsNothing) {
  TemporaryFolder folder;

  EXPECT_TRUE(removeStaleRunDefaults(folder / "missing").empty());
}

// Covers the three ways settings can differ after a run: a changed value, an added key and a
// removed one. Writing the old values back would not be enough, since afterCapture has to
// disappear again.
TEST(SettingsSnapshotTest, RestoreAfterAddedAndChangedKeysGivesTheSameFileBack) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "app.vorell.Vorell");
  defaults.setBool("showsLauncher", false);
  defaults.setString("interfaceLanguage", "ja");
  defaults.setObject("launcherCorner", DefaultsValue(DefaultsArray{DefaultsValue(12.5), DefaultsValue(40.0)}));
  const std::string before = VorellTest::readFile(defaults.filePath());
  const SettingsSnapshot snapshot = snapshotSettings(defaults);

  defaults.setBool("showsLauncher", true);
  defaults.setString("afterCapture", "nothing");
  defaults.remove("interfaceLanguage");
  restoreSettings(snapshot, defaults);

  // Two empty texts would also compare equal, so the file must have held something before.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(VorellTest::readFile(defaults.filePath()), before);
  EXPECT_EQ(defaults.stringForKey("interfaceLanguage"), "ja");
  EXPECT_EQ(defaults.object("afterCapture"), std::nullopt);
}

TEST(SettingsSnapshotTest, WithoutSettingsBeforeTheDomainIsGoneAfter) {
  TemporaryFolder folder;
  Defaults defaults(folder.path(), "app.vorell.Vorell");
  // Nothing has been stored yet, so the snapshot is empty, and restoring it has to delete the file
  // that the next setting creates.
  const SettingsSnapshot snapshot = snapshotSettings(defaults);

  defaults.setBool("showsLauncher", false);
  restoreSettings(snapshot, defaults);

  EXPECT_FALSE(snapshot);
  EXPECT_FALSE(std::filesystem::exists(defaults.filePath()));
  EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
}

}  // namespace
