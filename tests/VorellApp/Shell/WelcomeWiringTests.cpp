/*
 * Follows the welcome window and the launcher bar through the delegate: the bar goes away while
 * the welcome is open and returns when it closes or when its icon needs a place to land. Each test
 * launches a fixture first and then drives the welcome. Some effects come later from the event
 * loop and are waited for with eventually.
 */
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/Support/Eventually.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Vorell;
using VorellTest::DelegateFixture;
using VorellTest::eventually;

namespace {

TEST(WelcomeWiring, AFirstLaunchOpensTheWelcomeWithTheBarAwayAndBringsItBackFolded) {
  DelegateFixture fixture;
  // No stored page makes this a first launch. The fixture otherwise starts with the welcome
  // finished, as the next test relies on.
  fixture.settings.setWelcomeReached(std::nullopt);

  fixture.delegate->finishLaunching();

  EXPECT_EQ(fixture.delegate->welcoming().welcomeAtLaunch(), Welcome::Page::hello);
  EXPECT_TRUE(fixture.delegate->welcoming().launcherAwayForWelcome());
  EXPECT_FALSE(fixture.delegate->launcher().isShown());
  // The bar is already away when launching returns, but the window opens later, so the test waits
  // for it before using it.
  ASSERT_TRUE(eventually([&] { return fixture.delegate->welcoming().isWelcoming(); }));
  fixture.delegate->applySettings();
  EXPECT_FALSE(fixture.delegate->launcher().isShown()) << "applying settings leaves the bar away";

  // Closing the window is enough to count as finished, and it also brings the bar back.
  fixture.delegate->welcoming().welcome().window()->close();

  EXPECT_FALSE(fixture.delegate->welcoming().isWelcoming());
  EXPECT_EQ(fixture.settings.welcomeReached(), Welcome::finished);
  EXPECT_TRUE(fixture.delegate->launcher().isShown());
  EXPECT_TRUE(fixture.settings.launcherIsFolded()) << "after the first welcome the bar arrives folded";
  EXPECT_FALSE(fixture.delegate->welcoming().welcomeIsTheFirst());
}

TEST(WelcomeWiring, AFinishedWelcomeDoesNotOpenAtLaunch) {
  DelegateFixture fixture;

  fixture.delegate->finishLaunching();

  EXPECT_EQ(fixture.delegate->welcoming().welcomeAtLaunch(), std::nullopt);
  EXPECT_TRUE(fixture.delegate->launcher().isShown());
  EXPECT_FALSE(fixture.delegate->welcoming().hasWelcome());
}

TEST(WelcomeWiring, TheIconLandsInTheBarsHandleThenAtTheTrayIconThenNowhere) {
  struct Case {
    const char* name;
    bool showsLauncher;
    // No value means that the tray does not tell where its icon is.
    std::optional<QRectF> trayIcon;
  };
  const Case cases[] = {
      {"the bar is on", true, QRectF(1800, 1050, 22, 26)},
      {"the bar is off and the tray tells its icon's place", false, QRectF(1800, 1050, 22, 26)},
      {"neither", false, std::nullopt},
  };
  for (const Case& row : cases) {
    DelegateFixture fixture;
    fixture.delegate->finishLaunching();
    fixture.settings.setShowsLauncher(row.showsLauncher);
    // Applied before the welcome opens, so the bar is on or off as the row says when the welcome
    // puts it away.
    fixture.delegate->applySettings();
    fixture.delegate->trayIconPlace = [&] { return row.trayIcon; };
    fixture.delegate->welcoming().showWelcome(Welcome::Page::ready);
    EXPECT_FALSE(fixture.delegate->launcher().isShown()) << row.name;

    // More than a question: with the bar on, it also brings the bar back as its handle, still
    // invisible, and ends its time away. It is therefore asked once and the result kept.
    const auto landing = fixture.delegate->welcoming().welcomeLanding();

    if (row.showsLauncher) {
      ASSERT_TRUE(landing) << row.name;
      LauncherBar& bar = fixture.delegate->launcher();
      Puck* handle = bar.puck();
      // The handle's place on the screen drawn in by 1.5 on each side, so a handle 40 wide gives a
      // landing 37 wide.
      const QRectF expected =
          placementRect(currentPlacementScreens(), handle, handle->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
      EXPECT_EQ(landing->frame, expected) << row.name;
      EXPECT_TRUE(landing->intoHandle) << "the open bar came up as its handle alone";
      EXPECT_TRUE(bar.isShown());
      EXPECT_DOUBLE_EQ(bar.panel()->windowOpacity(), 0.0);
      EXPECT_FALSE(fixture.delegate->welcoming().launcherAwayForWelcome());
      // Makes the bar visible in the icon's place. Until then its opacity is 0, so the two are not
      // seen together.
      landing->arrive();
      EXPECT_DOUBLE_EQ(bar.panel()->windowOpacity(), 1.0);
      EXPECT_TRUE(eventually([&] { return !bar.isCompact(); })) << "it unfolds again after it landed";
    } else if (row.trayIcon) {
      ASSERT_TRUE(landing) << row.name;
      // The tray's rectangle is used as it is, without the inset of the handle.
      EXPECT_EQ(landing->frame, *row.trayIcon);
      EXPECT_FALSE(landing->intoHandle);
    } else {
      EXPECT_FALSE(landing) << row.name;
    }
  }
}

TEST(WelcomeWiring, ANewInterfaceLanguageRetitlesTheOpenWelcome) {
  DelegateFixture fixture;
  fixture.delegate->finishLaunching();
  fixture.delegate->welcoming().showWelcome(Welcome::Page::permissions);
  // Kept to check afterwards that the same window was given new words and not replaced by another.
  QWidget* window = fixture.delegate->welcoming().welcome().window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Vorell"));
  fixture.settings.setInterfaceLanguage(InterfaceLanguage::german);

  fixture.delegate->rebuildInterface();

  EXPECT_EQ(fixture.delegate->welcoming().welcome().window(), window);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Willkommen bei Vorell"));
  // The language outlives the fixture, so it is set back here for later tests.
  setAppInterfaceLanguage(InterfaceLanguage::english);
}

}  // namespace
