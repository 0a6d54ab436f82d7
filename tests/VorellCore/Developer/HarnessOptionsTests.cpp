/*
 * Checks how the command line selects developer runs: one tool mode at most, but several checks
 * together. An option counts only with an argument after it, and the order of the option table
 * decides, not the order typed.
 */
#include "VorellCore/Developer/HarnessOptions.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

TEST(HarnessOptionsTest, TwoToolModesStartOnlyTheFirstRowOfTheTable) {
  const std::vector<std::string> arguments{"vorell", "--make-icon", "icons", "--record-test", "takes"};

  // --make-icon is typed first, yet --record-test wins because its row comes earlier in the table.
  EXPECT_EQ(toolModeRow(arguments), 2u);
  EXPECT_STREQ(toolModeOptions[*toolModeRow(arguments)], "--record-test");
}

TEST(HarnessOptionsTest, AToolModeOptionWithoutAFolderCountsAsAbsent) {
  EXPECT_EQ(toolModeRow({"vorell", "--make-product-image", "out", "--record-test"}), 5u);
  EXPECT_EQ(toolModeRow({"vorell", "--record-test"}), std::nullopt);
  EXPECT_FALSE(startsHarnessRun({"vorell", "--record-test"}));
}

TEST(HarnessOptionsTest, ChecksAreOfferedInTableOrderAndStartTogether) {
  const std::vector<std::string> arguments{"vorell", "--check-welcome-ending", "w", "--language",
                                           "de",     "--check-sheet",          "s"};

  // The rows come back ascending, whichever check was typed first.
  EXPECT_EQ(checkRows(arguments), (std::vector<std::size_t>{1, 10}));
  EXPECT_EQ(toolModeRow(arguments), std::nullopt);
  EXPECT_TRUE(startsHarnessRun(arguments));
  EXPECT_FALSE(startsHarnessRun({"vorell", "--language", "de", "--rehearse-first-run"}));
}

}  // namespace
