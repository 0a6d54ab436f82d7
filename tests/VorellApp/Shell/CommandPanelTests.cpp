/*
 * Drives the command panel and the tray controller against temporary folders, recorded callbacks
 * and a clock that stands still until a test moves it. PanelFixture builds a panel whose callbacks
 * append to a list, so a test can compare what was asked for, in what order, and often whether the
 * panel had closed by then. TrayFixture reuses its store and settings for a controller with fake
 * global keys. State is set first, then the panel or controller is asked for its buttons, menu,
 * picture or shade. Expected captions mostly come from commandLook, so the tests check the wiring
 * and not the wording.
 */
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Shell/CommandPanel.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/FakeGlobalKeys.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/LogWatch.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// A panel over a captures folder of the test's, with a clock the test moves.
struct PanelFixture {
  // Held for the fixture's whole life, and declared first so that it is in force before the panel
  // is built. The tests compare against English words.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder captures;
  // The settings get a folder apart from the captures, so nothing stored for them can turn up in
  // the recent captures.
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  CaptureStore store{captures.path()};
  // An entry made by a command or a capture ends in " open" or " closed", the panel's state at the
  // moment of the call.
  std::vector<std::string> calls;
  double now = 100;
  // Declared after the store, the settings and the list, so it is destroyed first, while
  // everything it was handed still exists.
  std::unique_ptr<CommandPanel> panel;

  PanelFixture() {
    // The callbacks look up the panel pointer when they run. It is still null while the panel is
    // being constructed, so they can only be called once this assignment is done.
    panel = std::make_unique<CommandPanel>(
        store, settings,
        [this](Command command) { calls.push_back(caseName(command) + (panel->isOpen() ? " open" : " closed")); },
        [this](const std::filesystem::path& file) {
          calls.push_back("open " + file.filename().string() + (panel->isOpen() ? " open" : " closed"));
        },
        [this] { calls.push_back("quit"); });
    // Reads now afresh on each call, so a test moves time by assigning to the field.
    panel->clock = [this] { return now; };
  }

  // Files written one second apart, the last one newest.
  void writeCaptures(int count) {
    // Starting an hour back keeps the stamps in the past for the small counts used here.
    const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (int index = 0; index < count; ++index) {
      // The file with index 3 is the single video, which lets a test check the kind of an entry
      // along with its place.
      const auto file = captures.path() / ("Capture " + std::to_string(index) + (index == 3 ? ".mp4" : ".png"));
      std::ofstream(file) << "x";
      // The time is set by hand because files written in a quick loop could end up with equal
      // times, and the newest-first order would then be undecided.
      std::filesystem::last_write_time(file, start + std::chrono::seconds(index));
    }
  }
};

TEST(CommandPanelTest, HoldsTheTenCommandsInTwoRowsAndTheFooter) {
  PanelFixture fixture;

  const auto buttons = fixture.panel->buttonsByCommand();

  // Equal sizes together with the lookup of each command below prove that the panel holds exactly
  // these commands.
  ASSERT_EQ(buttons.size(), allCommands.size());
  for (Command command : allCommands) {
    ASSERT_TRUE(buttons.contains(command)) << caseName(command);
    EXPECT_EQ(fixture.panel->items().at(command)->caption(),
              QString::fromStdString(commandLook(command, fixture.settings, false, std::nullopt).label));
  }
  ASSERT_NE(fixture.panel->recentsButton(), nullptr);
  EXPECT_TRUE(fixture.panel->recentsButton()->text().contains(QStringLiteral("Recent Captures")));
  EXPECT_TRUE(fixture.panel->quitButton()->text().contains(QStringLiteral("Quit Vorell")));
}

TEST(CommandPanelTest, ListsTheTenNewestCapturesNewestFirst) {
  PanelFixture fixture;
  // One more than the list takes: Capture 0, the oldest, has to drop out, which leaves 10 down to
  // 1.
  fixture.writeCaptures(11);

  const auto entries = fixture.panel->recentEntries();
  // The menu comes back as a raw pointer that the test takes over and deletes.
  std::unique_ptr<QMenu> menu(fixture.panel->makeRecentsMenu());

  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries.front().title, QStringLiteral("Capture 10.png"));
  EXPECT_EQ(entries.back().title, QStringLiteral("Capture 1.png"));
  // Newest first, entry 0 is Capture 10, so entry 7 is Capture 3, the one written as .mp4.
  EXPECT_EQ(entries[7].kind, CaptureItem::Kind::video);
  ASSERT_EQ(menu->actions().size(), 10);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Capture 10.png"));
  EXPECT_TRUE(menu->actions().front()->isEnabled());
}

TEST(CommandPanelTest, AnEmptyFolderShowsOneDisabledLine) {
  PanelFixture fixture;

  std::unique_ptr<QMenu> menu(fixture.panel->makeRecentsMenu());

  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("No Captures Yet"));
  EXPECT_FALSE(menu->actions().front()->isEnabled());
}

TEST(CommandPanelTest, AFolderThatCannotBeListedShowsNoCapturesAndLogsWhy) {
  PanelFixture fixture;
  // A file where the folder should be cannot be listed.
  const auto blocked = fixture.folder.path() / "not-a-folder";
  std::ofstream(blocked) << "x";
  CaptureStore store{blocked};
  CommandPanel panel(
      store, fixture.settings, [](Command) {}, [](const std::filesystem::path&) {}, [] {});
  // Set up before the menu is made, because making the menu is what lists the folder and logs the
  // failure.
  VorellTest::LogWatch log;

  std::unique_ptr<QMenu> menu(panel.makeRecentsMenu());

  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("No Captures Yet"));
  const auto lines = log.newLines();
  ASSERT_FALSE(lines.empty());
  // Only the text up to the colon is compared; the reason after it comes from the system and may
  // differ. The check above keeps back() from being called on an empty list.
  EXPECT_NE(lines.back().find("recent captures: the captures folder could not be listed: "), std::string::npos)
      << lines.back();
}

TEST(CommandPanelTest, ChoosingACaptureOrACommandClosesThePanelFirst) {
  PanelFixture fixture;
  fixture.writeCaptures(2);
  std::unique_ptr<QMenu> menu(fixture.panel->makeRecentsMenu());

  fixture.panel->open(QRectF(500, 0, 22, 22));
  // Read at once, since choosing the capture on the next line closes the panel again.
  const bool opened = fixture.panel->isOpen();
  menu->actions().front()->trigger();
  // The first choice closed the panel. Without opening it again, the command would report "
  // closed" whether or not it closes anything.
  fixture.panel->open(QRectF(500, 0, 22, 22));
  fixture.panel->buttonsByCommand().at(Command::library)->click();

  EXPECT_TRUE(opened);
  // The " closed" endings carry the order: a panel that closed only after its callback would have
  // recorded " open".
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"open Capture 1.png closed", "library closed"}));
}

TEST(CommandPanelTest, QuitClosesThePanelAndAsksToQuit) {
  PanelFixture fixture;
  fixture.panel->open(QRectF(500, 0, 22, 22));

  fixture.panel->quitButton()->click();

  EXPECT_FALSE(fixture.panel->isOpen());
  // The quit callback notes no panel state, so this shows that it ran once, and the closing is
  // checked separately above.
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"quit"}));
}

TEST(CommandPanelTest, TheDelayedButtonCountsDownAndTheVideoButtonStops) {
  PanelFixture fixture;

  fixture.panel->countdown = 3;
  fixture.panel->isRecording = true;
  // The two fields are set directly, and the buttons are then brought in line with them by this
  // call.
  fixture.panel->refreshButtons();

  EXPECT_EQ(fixture.panel->items().at(Command::delayed)->caption(),
            QString::fromStdString(commandLook(Command::delayed, fixture.settings, true, 3).label));
  // Guards the comparison above: if the countdown did not change the label, a panel that ignored
  // it would pass too.
  EXPECT_NE(commandLook(Command::delayed, fixture.settings, true, 3).label,
            commandLook(Command::delayed, fixture.settings, false, std::nullopt).label);
  EXPECT_EQ(fixture.panel->buttonsByCommand().at(Command::video)->symbolShown(),
            commandLook(Command::video, fixture.settings, true, std::nullopt).symbol);
}

// The tray controller over the same panel, with a fake session for Escape.
struct TrayFixture {
  PanelFixture panelParts;
  VorellTest::FakeGlobalKeys::Shared session;
  HotkeyCenter hotkeys{std::make_unique<VorellTest::FakeGlobalKeys>(session)};
  // Takes the store and settings of panelParts but not its panel. The members are built in the
  // order declared, so the store, settings and hotkeys exist before the controller that refers to
  // them.
  StatusMenuController controller{
      panelParts.store, panelParts.settings, hotkeys, [](Command) {}, [](const std::filesystem::path&) {}, [] {}};
  double now = 100;
  TrayFixture() {
    // The clock goes on the panel the controller holds; moving panelParts.now has no effect on it.
    controller.panel().clock = [this] { return now; };
  }
};

// The tray icon is drawn for the desktop's shade at the start and again when the desktop turns
// dark or light while the program runs.
TEST(StatusMenuControllerTest, TheIconFollowsTheDesktopTurningDarkAndLight) {
  // The appearance is shared by the whole process, so it is saved here and put back before the
  // checks. Setting it to light before the fixture is built makes the first shade independent of
  // the desktop running the test.
  const DesktopAppearance before = desktopAppearance();
  DesktopAppearance light = before;
  light.dark = false;
  setDesktopAppearance(light);
  TrayFixture fixture;
  const PanelShade atStart = fixture.controller.shownShade();

  DesktopAppearance dark = light;
  dark.dark = true;
  setDesktopAppearance(dark);
  // Setting the appearance does not count on any notice reaching the controller; the test makes
  // the call itself.
  fixture.controller.followAppearance();
  const PanelShade afterDark = fixture.controller.shownShade();
  setDesktopAppearance(light);
  fixture.controller.followAppearance();
  const PanelShade afterLight = fixture.controller.shownShade();
  setDesktopAppearance(before);

  EXPECT_EQ(atStart, PanelShade::light);
  EXPECT_EQ(afterDark, PanelShade::dark);
  EXPECT_EQ(afterLight, PanelShade::light);
}

TEST(StatusMenuControllerTest, AClickWithinAQuarterSecondOfACloseDoesNothing) {
  TrayFixture fixture;

  // Opens at 100 and closes at 101. The click at 101.2 comes 0.2 s after the close and is ignored;
  // the one at 101.3 comes 0.3 s after it, past the quarter second, and opens the panel.
  fixture.controller.toggle();
  const bool openedFirst = fixture.controller.panel().isOpen();
  fixture.now += 1;
  fixture.controller.toggle();
  const bool closedBySecond = !fixture.controller.panel().isOpen();
  fixture.now += 0.2;
  fixture.controller.toggle();
  const bool stillClosed = !fixture.controller.panel().isOpen();
  fixture.now += 0.1;
  fixture.controller.toggle();

  EXPECT_TRUE(openedFirst);
  EXPECT_TRUE(closedBySecond);
  EXPECT_TRUE(stillClosed);
  EXPECT_TRUE(fixture.controller.panel().isOpen());
}

TEST(StatusMenuControllerTest, EscapeIsHeldOnlyWhileThePanelShows) {
  TrayFixture fixture;

  fixture.controller.toggle();
  const bool heldWhileOpen = fixture.hotkeys.isRegistered(HotkeyCenter::Identifier::panelCancel);
  // Hands the press straight to the hotkey centre, as if the registered key had been struck. It
  // has to both close the panel and give the key back.
  fixture.hotkeys.handleHotkeyPress(static_cast<std::uint32_t>(HotkeyCenter::Identifier::panelCancel));

  EXPECT_TRUE(heldWhileOpen);
  EXPECT_FALSE(fixture.controller.panel().isOpen());
  EXPECT_FALSE(fixture.hotkeys.isRegistered(HotkeyCenter::Identifier::panelCancel));
}

TEST(StatusMenuControllerTest, ACountdownShowsItsSecondsThenTheMark) {
  TrayFixture fixture;
  std::vector<StatusMenuController::Picture> pictures;

  // The empty value at the end is what ends the countdown and brings the plain mark back.
  for (std::optional<int> seconds :
       {std::optional<int>(3), std::optional<int>(2), std::optional<int>(1), std::optional<int>()}) {
    fixture.controller.setCountdown(seconds);
    pictures.push_back(fixture.controller.picture());
  }

  using Picture = StatusMenuController::Picture;
  EXPECT_EQ(pictures,
            (std::vector<Picture>{Picture::countdown, Picture::countdown, Picture::countdown, Picture::status}));
  // Four calls, each with a value different from the one before, so each one refreshes.
  EXPECT_EQ(fixture.controller.stateRefreshes(), 4);
}

TEST(StatusMenuControllerTest, RecordingTwiceRefreshesOnceAndShowsTheRedMark) {
  TrayFixture fixture;

  fixture.controller.setRecording(true);
  fixture.controller.setRecording(true);
  const auto whileRecording = fixture.controller.picture();
  fixture.controller.setRecording(false);

  EXPECT_EQ(whileRecording, StatusMenuController::Picture::recording);
  EXPECT_EQ(fixture.controller.picture(), StatusMenuController::Picture::status);
  // One refresh for starting and one for stopping; the repeated true changes nothing and adds
  // none.
  EXPECT_EQ(fixture.controller.stateRefreshes(), 2);
}

TEST(StatusMenuControllerTest, TheImagesComeAtEveryTraySize) {
  for (const QIcon& icon :
       {StatusMenuController::statusImage(PanelShade::light), StatusMenuController::countdownImage(3, PanelShade::dark),
        StatusMenuController::recordingImage()}) {
    ASSERT_FALSE(icon.isNull());
    for (int size : StatusMenuController::iconSizes) {
      // A device ratio of 1.0 asks for real pixels at this size, and the ARGB format gives the
      // alpha that the count below reads.
      const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
      int inked = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
      }
      // A bare line one pixel thick across the image would ink exactly size pixels and fail, so a
      // blank or nearly blank picture is caught.
      EXPECT_GT(inked, size) << size;
    }
  }
}

}  // namespace
