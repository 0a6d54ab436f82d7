/*
 * Tests the floating launcher bar: its handle and drag threshold, its menu, folding, placement on
 * screens and the contrast of its captions. BarFixture builds a bar on its own settings and
 * records the callbacks by name. Tests change the settings or fields and call refresh or setShown
 * to have the bar take them up, then read its widgets. Motion is off unless a test asks for it, so
 * folds end within the call, and the animated case polls until the fold is over. Table tests cover
 * the rules that need no bar.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Interface/BackdropContrast.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

struct BarFixture {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  std::unique_ptr<LauncherBar> bar;
  std::vector<std::string> calls;

  // Reduced motion is the default so that folding is finished when the call returns. Passing false
  // turns the animation on, and the test then has to wait for it.
  explicit BarFixture(bool reducesMotion = true) {
    bar = std::make_unique<LauncherBar>(settings);
    bar->reducesMotion = [reducesMotion] { return reducesMotion; };
    bar->onCommand = [this](Command command) { calls.push_back(caseName(command)); };
    bar->onPutAway = [this] { calls.push_back("putAway"); };
    bar->onLookChanged = [this] { calls.push_back("lookChanged"); };
  }

  // Uses isHidden, which tells of the button's own state. isVisible would be false for a button in
  // a bar not yet on screen, and the count would be 0 before setShown.
  int visibleButtons() const {
    int count = 0;
    for (const auto& [command, captioned] : bar->items()) count += captioned->isHidden() ? 0 : 1;
    return count;
  }
};

struct DragCase {
  const char* name;
  bool hasMoved;
  QPointF distance;
  bool drag;
  // Makes a failing row print its name instead of its raw bytes.
  friend void PrintTo(const DragCase& row, std::ostream* out) { *out << row.name; }
};

class PuckDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(PuckDragTest, APressBecomesADragAtThreePoints) {
  EXPECT_EQ(Puck::becomesDrag(GetParam().hasMoved, GetParam().distance), GetParam().drag);
}

// The axes are judged separately and without their sign. (2.9, 2.9) is about 4.1 points along the
// diagonal but stays a press, while (0, -3) is a drag. Once moving, the distance no longer
// matters, so coming back to 1 point is still a drag.
INSTANTIATE_TEST_SUITE_P(Table, PuckDragTest,
                         ::testing::Values(DragCase{"still", false, QPointF(0, 0), false},
                                           DragCase{"wiggle", false, QPointF(2, -2), false},
                                           DragCase{"almostThree", false, QPointF(2.9, 2.9), false},
                                           DragCase{"threeAcross", false, QPointF(3, 0), true},
                                           DragCase{"threeUp", false, QPointF(0, -3), true},
                                           DragCase{"backNearTheStartOnceMoving", true, QPointF(1, 0), true}),
                         VorellTest::CaseName());

struct MenuCase {
  const char* name;
  bool compact;
  bool labels;
  std::vector<std::string> titles;
  std::vector<std::string> symbols;
  // Whether the entry for the words carries its tick; it follows labels.
  bool wordsOn;
  friend void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.name; }
};

class LauncherMenuTest : public ::testing::TestWithParam<MenuCase> {
protected:
  InterfaceLanguageOverride english{InterfaceLanguage::english};
};

TEST_P(LauncherMenuTest, ListsTheBarsOwnChoices) {
  const MenuCase& row = GetParam();

  const auto entries = LauncherBar::menuEntries(row.compact, row.labels);

  std::vector<std::string> titles;
  std::vector<std::string> symbols;
  for (const auto& entry : entries) {
    // A separator has no words to compare, so it gets a mark of its own and its place in the list
    // is still checked.
    titles.push_back(entry.separator ? "---" : entry.title);
    symbols.push_back(entry.symbol);
  }
  EXPECT_EQ(titles, row.titles);
  EXPECT_EQ(symbols, row.symbols);
  // Fatal before the entries are read by index, up to 5.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].isOn, row.wordsOn);
  EXPECT_EQ(entries[2].keys, ShortcutAction::toggleLauncher);
  EXPECT_EQ(entries[0].does, LauncherBar::MenuChoice::fold);
  EXPECT_EQ(entries[5].does, LauncherBar::MenuChoice::settings);
}

// Folding changes only the first entry's words and symbol, and the labels only the tick of the
// second; the rest is the same in both rows.
INSTANTIATE_TEST_SUITE_P(Table, LauncherMenuTest,
                         ::testing::Values(MenuCase{"compactWithWords",
                                                    true,
                                                    true,
                                                    {"Unfold the Bar", "Words under the Buttons", "Hide the Bar",
                                                     "Back to the Usual Place", "---", "Settings…"},
                                                    {"vorell.zoom.fit", "vorell.caption", "vorell.eye.off",
                                                     "vorell.undo", "", "vorell.settings"},
                                                    true},
                                           MenuCase{"openWithoutWords",
                                                    false,
                                                    false,
                                                    {"Fold to One Button", "Words under the Buttons", "Hide the Bar",
                                                     "Back to the Usual Place", "---", "Settings…"},
                                                    {"vorell.shrink", "vorell.caption", "vorell.eye.off", "vorell.undo",
                                                     "", "vorell.settings"},
                                                    false}),
                         VorellTest::CaseName());

// Goes from raw value to choice and back. The refused strings show that case, an inner space, a
// trailing space and an empty string are not forgiven.
TEST(LauncherMenuChoiceTest, AcceptsExactlyTheFiveRawValues) {
  for (const char* raw : {"fold", "words", "putAway", "usualPlace", "settings"}) {
    const auto choice = LauncherBar::menuChoice(raw);
    ASSERT_TRUE(choice.has_value()) << raw;
    EXPECT_EQ(LauncherBar::rawValue(*choice), raw);
  }
  for (const char* raw : {"", "Fold", "put away", "settings "}) EXPECT_FALSE(LauncherBar::menuChoice(raw)) << raw;
}

TEST(LauncherBarTest, TheMenuShowsTheHideShortcutAfterAnIdeographicSpaceAndNoKeys) {
  BarFixture fixture;

  std::unique_ptr<QMenu> menu(fixture.bar->makeMenu());

  // Found by object name, since its text changes with the shortcut in the settings.
  const auto* hide = menu->findChild<QAction*>(QStringLiteral("launcherMenu.putAway"));
  ASSERT_NE(hide, nullptr);
  const QString keys = QString::fromStdString(fixture.settings.shortcut(ShortcutAction::toggleLauncher).displayText());
  EXPECT_EQ(hide->text(), QStringLiteral("Hide the Bar") + QChar(0x3000) + keys);
  // The keys stand in the text only. A shortcut set on the action would have Qt listen for the
  // combination as well.
  for (const QAction* action : menu->actions()) EXPECT_TRUE(action->shortcut().isEmpty());
}

TEST(LauncherBarTest, OpenShowsEightButtonsAndTheDividerCompactTheBiggerHandleAlone) {
  BarFixture fixture;

  fixture.bar->refresh();
  const int openButtons = fixture.visibleButtons();
  // Each piece starts the spacing after the one before it, the handle's holder first.
  const auto arranged = fixture.bar->arrangedViews();
  for (std::size_t index = 1; index < arranged.size(); ++index) {
    // QRect's right() is the last pixel inside, hence the 1. A piece at x 0 that is 32 wide has
    // right() 31, and the next one starts at 32 plus the spacing.
    EXPECT_EQ(arranged[index]->x(), arranged[index - 1]->geometry().right() + 1 + LauncherBar::spacing) << index;
  }
  const bool openDivider = !fixture.bar->divider()->isHidden();
  // The divider is as wide as its line, which has no size hint of its own.
  const int openDividerWidth = fixture.bar->divider()->width();
  // Taken before folding, because the refresh below resizes the same widgets.
  const int openHandle = fixture.bar->arrangedViews().front()->width();
  fixture.settings.setLauncherIsFolded(true);
  fixture.bar->refresh();

  EXPECT_EQ(openButtons, 8);
  EXPECT_TRUE(openDivider);
  EXPECT_EQ(openDividerWidth, 3);
  EXPECT_EQ(openHandle, 32);
  EXPECT_EQ(fixture.visibleButtons(), 0);
  EXPECT_TRUE(fixture.bar->divider()->isHidden());
  EXPECT_EQ(fixture.bar->arrangedViews().front()->width(), 42);
  EXPECT_TRUE(fixture.bar->puck()->showsDisc());
  // The divider stands between video and editor.
  const auto views = fixture.bar->arrangedViews();
  // The handle's holder, eight buttons and the divider make ten. They stay listed when the bar is
  // compact and most of them are hidden.
  ASSERT_EQ(views.size(), 10u);
  // The holder is at 0 and five buttons at 1 to 5, so the divider is at 6 with the other three
  // after it.
  EXPECT_EQ(views[6], fixture.bar->divider());
  EXPECT_EQ(views[5], fixture.bar->items().at(Command::video));
}

TEST(LauncherBarTest, WithoutCaptionsOnlyTheTintedButtonsCarryTheirWords) {
  BarFixture fixture;
  fixture.settings.setLauncherShowsLabels(false);

  fixture.bar->refresh();

  for (const auto& [command, captioned] : fixture.bar->items()) {
    // The tint decides: a tinted button keeps its words inside itself, while the captions below
    // are gone for tinted and plain ones alike.
    const bool tinted = commandLook(command, fixture.settings, false, std::nullopt).tint != nullptr;
    EXPECT_EQ(captioned->button()->hasWords(), tinted) << caseName(command);
    EXPECT_FALSE(captioned->caption().has_value()) << caseName(command);
  }
  EXPECT_TRUE(fixture.bar->buttonsByCommand().at(Command::capture)->hasWords());
}

TEST(LauncherBarTest, CountdownAndRecordingChangeTheirButtons) {
  BarFixture fixture;

  fixture.bar->countdown = 2;
  fixture.bar->isRecording = true;
  fixture.bar->refresh();

  EXPECT_EQ(fixture.bar->items().at(Command::delayed)->caption(), QString::fromStdString(commandCancelLabel(2)));
  EXPECT_EQ(fixture.bar->buttonsByCommand().at(Command::video)->symbolShown(),
            commandLook(Command::video, fixture.settings, true, std::nullopt).symbol);
}

TEST(LauncherBarTest, WithoutMotionTheHandleClickFoldsAtOnceAndStoresTheCorner) {
  BarFixture fixture;
  fixture.bar->setShown(true);

  // Calls the handle's click hook directly, without mouse events. The first click folds, the
  // second unfolds, and the corner is stored along the way.
  fixture.bar->puck()->onClick();
  const bool foldedAfterFirst = fixture.settings.launcherIsFolded();
  fixture.bar->puck()->onClick();

  EXPECT_TRUE(foldedAfterFirst);
  EXPECT_FALSE(fixture.settings.launcherIsFolded());
  EXPECT_TRUE(fixture.settings.launcherCorner().has_value());
  EXPECT_FALSE(fixture.bar->isFolding());
}

TEST(LauncherBarTest, ABarLeftOnNoScreenComesBackToItsUsualPlaceAndOneOnAScreenStays) {
  struct Case {
    const char* name;
    QPoint shift;  // from the usual place
    bool placedAgain;
  };
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const Case cases[] = {
      {"moved on its screen", QPoint(-20, 40), false},
      {"its screen went away", QPoint(screen.width() + 300, 0), true},
  };
  for (const Case& row : cases) {
    // A fresh bar for each row, so a position left by one row cannot reach the next.
    BarFixture fixture;
    fixture.bar->setShown(true);
    QWidget* panel = fixture.bar->panel();
    const QPoint usual = panel->pos();
    // Both rows measure from the usual place, so it has to be on the screen to begin with.
    ASSERT_TRUE(screen.contains(usual)) << row.name;
    // The second shift is the screen's width plus 300, so wherever on the screen the bar stood, it
    // lands at least 300 pixels past the right edge.
    panel->move(usual + row.shift);

    fixture.bar->keepOnAScreen();

    EXPECT_TRUE(fixture.bar->isShown()) << row.name;
    EXPECT_EQ(panel->pos(), row.placedAgain ? usual : usual + row.shift) << row.name;
  }
}

TEST(LauncherBarTest, AFoldAnimatesAndEndsWithPlainSpacingWhileClicksMeanwhileDoNothing) {
  BarFixture fixture(false);
  fixture.bar->setShown(true);

  fixture.bar->toggleFolded();
  const bool folding = fixture.bar->isFolding();
  // Asked while the first fold is running, so it must be ignored. If it counted, the bar would end
  // unfolded and the check on the settings below would fail.
  fixture.bar->toggleFolded();
  fixture.bar->setAside(true);
  bool asideDuringFold = false;
  const bool foldEnded = VorellTest::eventually([&] {
    // Remembers across polls whether folding and standing aside were ever seen together; a single
    // look after the fold would miss it.
    asideDuringFold = asideDuringFold || (fixture.bar->isFolding() && fixture.bar->isAside());
    return !fixture.bar->isFolding();
  });
  const bool asideAfterFold = VorellTest::eventually([&] { return fixture.bar->isAside(); });

  EXPECT_TRUE(folding);
  EXPECT_TRUE(foldEnded);
  EXPECT_TRUE(fixture.settings.launcherIsFolded());
  EXPECT_FALSE(fixture.bar->isFolding());
  // The animation may alter the gaps and put effects on the pieces. Both must be gone at the end,
  // or the resting bar would keep traces of the fold.
  for (double gap : fixture.bar->gaps()) EXPECT_DOUBLE_EQ(gap, LauncherBar::spacing);
  for (QWidget* view : fixture.bar->arrangedViews()) EXPECT_EQ(view->graphicsEffect(), nullptr);
  // The step aside asked during the fold comes once the fold is over.
  EXPECT_FALSE(asideDuringFold);
  EXPECT_TRUE(asideAfterFold);
}

TEST(LauncherBarTest, TheOpenFrameOfACompactBarIsMeasuredWithoutChangingIt) {
  BarFixture fixture;
  fixture.bar->setShown(true);
  const QSize openSize = fixture.bar->panel()->size();
  fixture.settings.setLauncherIsFolded(true);
  // Showing the bar again makes it take up the folded setting.
  fixture.bar->setShown(true);
  const QSize compactSize = fixture.bar->panel()->size();

  const QRectF frame = fixture.bar->openFrame();

  EXPECT_LT(compactSize.width(), openSize.width());
  EXPECT_EQ(frame.size().toSize(), openSize);
  // The open frame grows from the compact bar's top left corner, so that point stays put while the
  // size differs.
  EXPECT_EQ(frame.topLeft().toPoint(), fixture.bar->panel()->pos());
  // Measuring must leave the bar as it was: still compact in size and with its buttons hidden.
  EXPECT_EQ(fixture.bar->panel()->size(), compactSize);
  EXPECT_EQ(fixture.visibleButtons(), 0);
}

TEST(LauncherBarTest, MenuChoicesActOnTheBar) {
  BarFixture fixture;
  fixture.bar->setShown(true);
  // Stores a corner first, so that going back to the usual place has something to clear.
  fixture.settings.setLauncherCorner(QPointF(300, 500));

  fixture.bar->choose(LauncherBar::MenuChoice::words);
  const bool labelsAfter = fixture.settings.launcherShowsLabels();
  fixture.bar->choose(LauncherBar::MenuChoice::usualPlace);
  const bool cornerAfterUsualPlace = fixture.settings.launcherCorner().has_value();
  fixture.bar->choose(LauncherBar::MenuChoice::putAway);
  fixture.bar->choose(LauncherBar::MenuChoice::settings);

  EXPECT_FALSE(labelsAfter);
  EXPECT_FALSE(cornerAfterUsualPlace);
  // The words report a changed look, and the settings choice arrives as a command. Going back to
  // the usual place calls none of the hooks.
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"lookChanged", "putAway", "settings"}));
}

TEST(LauncherBarTest, CaptionsReadOverTheDesktopBesideTheBar) {
  struct Row {
    const char* name;
    // Empty stands for a desktop whose pixels cannot be read.
    std::optional<QColor> desktop;
  };
  const Row rows[] = {{"blackRoot", QColor(Qt::black)},
                      {"whiteRoot", QColor(Qt::white)},
                      {"darkGreyRoot", QColor(40, 40, 40)},
                      {"composited", std::nullopt}};
  for (const Row& row : rows) {
    BarFixture fixture;
    std::vector<QRect> asked;
    // Set before the bar is shown, because showing it is what asks for the backdrop. The picture
    // returned has exactly the size asked for.
    fixture.bar->readBackdrop = [&](const QRect& pixels) -> std::optional<QImage> {
      asked.push_back(pixels);
      if (!row.desktop) return std::nullopt;
      QImage behind(pixels.size(), QImage::Format_RGB32);
      behind.fill(*row.desktop);
      return behind;
    };

    fixture.bar->setShown(true);

    ASSERT_FALSE(asked.empty()) << row.name;
    // The sample must lie beside the bar; one that overlapped it could pick up the bar's own
    // pixels.
    EXPECT_FALSE(asked.front().intersects(fixture.bar->panel()->frameGeometry())) << row.name;
    for (const auto& [command, captioned] : fixture.bar->items()) {
      if (!row.desktop) {
        // With nothing read there is no basis for choosing light or dark text, so the choice stays
        // empty.
        EXPECT_EQ(captioned->lightText(), std::nullopt) << row.name;
        continue;
      }
      // The glass and symbol stand on the same backdrop: dark glass and light symbols on a dark one.
      EXPECT_EQ(captioned->button()->darkLook(), captioned->lightText()) << row.name;
      const QColor text = captioned->words()->palette().color(QPalette::WindowText);
      // Measured from the colour the label really uses against the desktop's colour, so light text
      // over white would fail here.
      EXPECT_GE(BackdropContrast::ratio(text, *row.desktop), BackdropContrast::readable)
          << row.name << " " << captioned->caption().value_or(QString()).toStdString();
    }
    // The reader refers to asked, which is destroyed before the fixture, so the bar is hidden
    // while that list still exists.
    fixture.bar->setShown(false);
  }
}

TEST(LauncherBarTest, APressedButtonHandsItsCommandOver) {
  BarFixture fixture;

  fixture.bar->buttonsByCommand().at(Command::grabText)->click();

  // A single entry shows that the click gave its command once and set off no other hook.
  EXPECT_EQ(fixture.calls, (std::vector<std::string>{"grabText"}));
}

}  // namespace
