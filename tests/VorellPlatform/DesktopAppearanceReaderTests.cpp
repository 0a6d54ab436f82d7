/*
 * Checks how the desktop's dark and contrast settings are decided from portal values and the
 * palette's window colour, then how they are read and published. The decision is a plain function,
 * so a table covers it without a desktop. The reader and watcher tests run against the session's
 * bus and compare with shared state in the process, which the last test resets.
 */
#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace VorellPlatform;

namespace {

// One row of the table. An empty optional means the portal gave no answer, which differs from an
// answer of 0.
struct DecideCase {
  const char* name;
  QColor window;
  std::optional<quint32> colorScheme;
  std::optional<quint32> contrast;
  bool dark;
  bool increasedContrast;
};

class DesktopAppearanceDecision : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DesktopAppearanceDecision, FollowsThePortalThenThePalette) {
  const auto& row = GetParam();

  const auto appearance = decideDesktopAppearance(row.window, row.colorScheme, row.contrast);

  EXPECT_EQ(appearance.dark, row.dark);
  EXPECT_EQ(appearance.increasedContrast, row.increasedContrast);
}

// In the portal's colour scheme 1 prefers dark, 2 prefers light and 0 has no preference; 0 and
// unknown values such as 7 leave the choice to the palette. An invalid QColor reads as black, yet
// it must count as light, so brightness alone cannot decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopAppearanceDecision,
    ::testing::Values(DecideCase{"NothingKnownLightPalette", QColor(239, 239, 239), std::nullopt, std::nullopt, false,
                                 false},
                      DecideCase{"DarkPalette", QColor(40, 40, 40), std::nullopt, std::nullopt, true, false},
                      DecideCase{"NoPreferenceUsesPalette", QColor(40, 40, 40), 0u, std::nullopt, true, false},
                      DecideCase{"PrefersDarkOverLightPalette", QColor(250, 250, 250), 1u, std::nullopt, true, false},
                      DecideCase{"PrefersLightOverDarkPalette", QColor(20, 20, 20), 2u, std::nullopt, false, false},
                      DecideCase{"UnknownSchemeUsesPalette", QColor(250, 250, 250), 7u, std::nullopt, false, false},
                      DecideCase{"HigherContrast", QColor(250, 250, 250), std::nullopt, 1u, false, true},
                      DecideCase{"NormalContrast", QColor(250, 250, 250), 1u, 0u, true, false},
                      DecideCase{"InvalidPaletteIsLight", QColor(), std::nullopt, std::nullopt, false, false}),
    VorellTest::CaseName{});

// Without a settings portal on the test bus the reader answers from the palette
// and does not hang.
TEST(DesktopAppearanceReader, ReadsWithoutAPortal) {
  const auto appearance = readDesktopAppearance();

  EXPECT_FALSE(appearance.increasedContrast);
}

TEST(DesktopAppearanceWatcher, PublishesTheDesktopAppearance) {
  // Starts from values the reader does not give without a portal, where contrast is false, so the
  // comparison below passes only if making the watcher publishes new ones.
  Vorell::setDesktopAppearance({true, true});

  DesktopAppearanceWatcher watcher;

  EXPECT_EQ(Vorell::desktopAppearance(), readDesktopAppearance());
  // The appearance is shared by the whole process, so it is put back for tests that run later.
  Vorell::setDesktopAppearance({});
}

}  // namespace
