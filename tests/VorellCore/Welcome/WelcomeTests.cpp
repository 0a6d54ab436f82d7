/*
 * Checks which page the welcome opens at for a stored number, what number closing it leaves
 * behind, and when a trial counts as ended. Numbers 0 to 2 name pages, -1 means finished and opens
 * nothing, and a missing or other number falls back to the first page. The number written by
 * `reachedOnClose` uses the same scale that `pageToShow` reads at the next launch.
 */
#include "VorellCore/Welcome/Welcome.h"

#include "VorellCore/Settings/SettingsStore.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using namespace Vorell;

namespace {

struct LaunchCase {
  const char* name;
  std::optional<std::int64_t> reached;
  std::optional<Welcome::Page> shown;
};

class WelcomeAtLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(WelcomeAtLaunch, OpensAtTheStoredPage) {
  const auto& row = GetParam();

  EXPECT_EQ(Welcome::pageToShow(row.reached), row.shown);
}

// The extremes also catch a narrowing to 32 bits: the largest value would turn into -1 and pass
// for finished instead of opening the first page.
INSTANTIATE_TEST_SUITE_P(
    Cases, WelcomeAtLaunch,
    ::testing::Values(LaunchCase{"NeverShown", std::nullopt, Welcome::Page::hello},
                      LaunchCase{"Hello", 0, Welcome::Page::hello},
                      LaunchCase{"Permissions", 1, Welcome::Page::permissions},
                      LaunchCase{"Ready", 2, Welcome::Page::ready}, LaunchCase{"Finished", -1, std::nullopt},
                      LaunchCase{"PastTheLastPage", 3, Welcome::Page::hello},
                      LaunchCase{"BelowFinished", -2, Welcome::Page::hello},
                      LaunchCase{"Huge", std::numeric_limits<std::int64_t>::max(), Welcome::Page::hello},
                      LaunchCase{"HugelyNegative", std::numeric_limits<std::int64_t>::min(), Welcome::Page::hello}),
    VorellTest::CaseName());

TEST(Welcome, AStoredTextReadsAsNeverShown) {
  VorellTest::TemporaryFolder folder;
  auto defaults = std::make_shared<Defaults>(folder.path(), "settings");
  // Converted to a number, this text would open the ready page, so the expected first page shows
  // that a text is not converted.
  defaults->setObject("welcomeReached", DefaultsValue("2"));
  const SettingsStore store(defaults);

  EXPECT_EQ(Welcome::pageToShow(store.welcomeReached()), Welcome::Page::hello);
}

TEST(Welcome, PagesExistOnlyForTheirRawValues) {
  EXPECT_EQ(Welcome::pageFromRaw(0), Welcome::Page::hello);
  EXPECT_EQ(Welcome::pageFromRaw(2), Welcome::Page::ready);
  EXPECT_EQ(Welcome::pageFromRaw(3), std::nullopt);
  EXPECT_EQ(Welcome::pageFromRaw(-1), std::nullopt);
}

TEST(Welcome, QuittingKeepsThePageAndAnyOtherCloseFinishes) {
  EXPECT_EQ(Welcome::reachedOnClose(Welcome::Page::ready, true), 2);
  EXPECT_EQ(Welcome::reachedOnClose(Welcome::Page::hello, true), 0);
  EXPECT_EQ(Welcome::reachedOnClose(Welcome::Page::ready, false), Welcome::finished);
  EXPECT_EQ(Welcome::finished, -1);
}

TEST(Welcome, ATrialEndsOnce) {
  Welcome::Trial trial;
  EXPECT_FALSE(trial.end());

  trial.underWay = true;

  // Ending clears `underWay`, which is why the second call answers false.
  EXPECT_TRUE(trial.end());
  EXPECT_FALSE(trial.end());
  EXPECT_FALSE(trial.underWay);
}

TEST(Welcome, ADroppedTrialDoesNotEnd) {
  Welcome::Trial trial;
  trial.underWay = true;

  trial.drop();

  EXPECT_FALSE(trial.end());
}

}  // namespace
