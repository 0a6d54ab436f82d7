/*
 * Maps the stored title bar setting to an action, with zoom as the answer for an absent, empty or
 * unknown value.
 */
#include "VorellCore/Interface/TitleBarDoubleClick.h"

#include <gtest/gtest.h>

using namespace Vorell;

TEST(TitleBarDoubleClick, ReadsTheStoredChoice) {
  EXPECT_EQ(titleBarDoubleClickSetting(std::nullopt), TitleBarDoubleClick::zoom);
  EXPECT_EQ(titleBarDoubleClickSetting("Minimize"), TitleBarDoubleClick::minimize);
  EXPECT_EQ(titleBarDoubleClickSetting("None"), TitleBarDoubleClick::nothing);
  EXPECT_EQ(titleBarDoubleClickSetting("Maximize"), TitleBarDoubleClick::zoom);
  // Matching is case-sensitive, so the lower-case spelling counts as unknown and gives zoom.
  EXPECT_EQ(titleBarDoubleClickSetting("minimize"), TitleBarDoubleClick::zoom);
  EXPECT_EQ(titleBarDoubleClickSetting(""), TitleBarDoubleClick::zoom);
  EXPECT_EQ(desktopTitleBarDoubleClick(), TitleBarDoubleClick::zoom);
}
