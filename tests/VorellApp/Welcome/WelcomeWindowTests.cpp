/*
 * Drives the welcome window through its controller, from the opening film over the three pages to
 * the ending and the close, with settings in a temporary folder and time supplied by the test.
 * After show, a test hands chosen times to frameDue and reads back the act, the opacities, the
 * stored progress and the counts kept by the callbacks. The later tests look at the pages
 * themselves: buttons, folder text, language menu, translations, cut texts and Japanese line
 * breaks. Ticks are counted from clock value 100, so show or finish has to run while the clock
 * still stands there for tickAt to mean seconds into the act.
 */
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Welcome/WelcomeEndMark.h"
#include "VorellApp/Welcome/WelcomeFilmView.h"
#include "VorellApp/Welcome/WelcomeFlight.h"
#include "VorellApp/Welcome/WelcomePages.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/PhraseLineBreaks.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Welcome/WelcomeEnding.h"
#include "VorellCore/Welcome/WelcomeFilm.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/ReviewFolder.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/LogWatch.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTextLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

using namespace Vorell;
using Page = Welcome::Page;
using Act = WelcomeWindowController::Act;

namespace {

// A controller over settings of its own whose clock the test turns by hand.
struct WelcomeFixture {
  // The callbacks capture this, so the fixture must stay where it was built. It can: the
  // unique_ptr member rules out copies, and the declared destructor keeps a move from being
  // generated.
  explicit WelcomeFixture(bool reducesMotion = false) {
    WelcomeWindowController::Options options;
    options.reducesMotion = reducesMotion;
    options.now = [this] { return now; };
    options.playSound = [this] { ++sounds; };
    controller = std::make_unique<WelcomeWindowController>(settings, options);
    controller->capturesFolder = [this] { return folder.path() / "captures"; };
    controller->onClosed = [this] { ++closed; };
    // Counts how often a landing place is asked for and offers none.
    controller->landing = [this]() -> std::optional<WelcomeLanding> {
      ++landings;
      return std::nullopt;
    };
  }
  // The controller is reset by hand so that it is gone before the current flight is cleared. That
  // flight is shared beyond the fixture and would otherwise reach the next test.
  ~WelcomeFixture() {
    controller.reset();
    WelcomeFlight::setCurrent(nullptr);
  }

  // One tick `seconds` after the act's clock started at 100.
  void tickAt(double seconds) {
    // The clock is set before the tick, so options.now and the time passed to frameDue agree.
    now = 100 + seconds;
    controller->frameDue(now);
  }

  // The order of these members matters: settings is built from folder.path(), and the controller
  // uses both.
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  double now = 100;
  int sounds = 0;
  int closed = 0;
  int landings = 0;
  std::unique_ptr<WelcomeWindowController> controller;
};

double alphaOf(const QWidget* view) {
  const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(view->graphicsEffect());
  // A widget without an opacity effect is drawn fully opaque, so it counts as 1.
  return effect ? effect->opacity() : 1.0;
}

// Whether a key press reached the window's focus, or was taken on the way.
bool keyReachesWindow(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  // The key goes where a real one would, to the focus widget, or to the window when nothing has
  // the focus.
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  struct Listener : QObject {
    bool heard = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress) heard = true;
      return false;
    }
  } listener;
  // Installed last, the listener runs before the target's other filters. It misses the press only
  // if something ahead of the widget, such as an application-wide filter, takes it first.
  target->installEventFilter(&listener);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  target->removeEventFilter(&listener);
  return listener.heard;
}

TEST(WelcomeWindow, ReducedMotionOpensOpaqueWithoutClockAndDoneClosesAtOnce) {
  for (Page page : {Page::hello, Page::ready}) {
    WelcomeFixture fixture(true);
    // Windows are counted against this start value, so windows left open elsewhere do not matter.
    const int before = openWindowCount();

    fixture.controller->show(page);

    ASSERT_NE(fixture.controller->window(), nullptr);
    EXPECT_EQ(fixture.controller->act(), Act::playing);
    EXPECT_EQ(fixture.controller->clock(), nullptr);
    EXPECT_DOUBLE_EQ(fixture.controller->window()->windowOpacity(), 1.0);
    EXPECT_FALSE(fixture.controller->film()->isVisible());
    for (QWidget* view : fixture.controller->words()) EXPECT_DOUBLE_EQ(alphaOf(view), 1.0);
    EXPECT_EQ(openWindowCount(), before + 1);

    // With no clock there is no closing act to tick through: the window is gone by the time finish
    // returns.
    fixture.controller->finish();

    EXPECT_EQ(fixture.controller->window(), nullptr);
    EXPECT_EQ(fixture.settings.welcomeReached(), Welcome::finished);
    EXPECT_EQ(fixture.closed, 1);
    EXPECT_EQ(fixture.landings, 0) << "no ending, no flight";
    EXPECT_EQ(openWindowCount(), before);
  }
}

TEST(WelcomeWindow, AKeyAtTwoSecondsSkipsToTheHelloPageWithoutTheClicksPassedOver) {
  WelcomeFixture fixture;
  const auto& clicks = WelcomeFilm::clickTimes();
  // Counts the clicks in (from, to]. With one end open, neighbouring spans never count a click on
  // their shared edge twice.
  const auto clicksIn = [&](double from, double to) {
    return std::count_if(clicks.begin(), clicks.end(), [&](double at) { return from < at && at <= to; });
  };
  // These two conditions give the sound counts below their meaning: there must be clicks for the
  // skip to pass over, and exactly one soon after the place it jumps to.
  ASSERT_EQ(clicksIn(5.8, 6.1), 1) << "the film's cut at 6.09 s";
  ASSERT_GT(clicksIn(2.0, 5.8), 0);

  fixture.controller->show(Page::hello);
  QWidget* window = fixture.controller->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(fixture.controller->act(), Act::opening);
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 0.0) << "the film fades the window in";
  EXPECT_TRUE(fixture.controller->film()->isVisibleTo(window));
  for (double at = 0.1; at <= 2.0; at += 0.1) fixture.tickAt(at);
  const int soundsAtTwo = fixture.sounds;
  EXPECT_EQ(soundsAtTwo, clicksIn(0, 2.0));

  EXPECT_TRUE(keyReachesWindow(window, Qt::Key_Q, Qt::ControlModifier)) << "Ctrl+Q is left to the menus";
  // One more tick shows that Ctrl+Q had no effect: the film is still near 2.05 s and has not
  // jumped to 5.8 s.
  fixture.tickAt(2.05);
  EXPECT_EQ(fixture.controller->act(), Act::opening);
  EXPECT_LT(fixture.controller->heardTo(), 2.1) << "a key with Ctrl does not skip";
  EXPECT_FALSE(keyReachesWindow(window, Qt::Key_Space, Qt::NoModifier)) << "the skip takes the key";
  // The skip happened at 2.05 s, so this tick stands at 5.8 + 0.2 = 6.0 s of the film and the next
  // at 6.05 s, both short of the click at 6.09 s.
  fixture.tickAt(2.25);
  fixture.tickAt(2.3);

  EXPECT_EQ(fixture.sounds, soundsAtTwo) << "nothing between 2 s and 5.8 s sounds";
  EXPECT_NEAR(fixture.controller->heardTo(), 6.05, 1e-9) << "the film went on from 5.8 s";
  // Film time is now 5.8 + 0.3 = 6.1 s, just past the click. The tick after it shows that a click
  // already heard is not played again.
  fixture.tickAt(2.35);
  EXPECT_EQ(fixture.sounds, soundsAtTwo + 1) << "the click at 6.09 s sounds once";
  fixture.tickAt(2.4);
  EXPECT_EQ(fixture.sounds, soundsAtTwo + 1);
  // The skip came at 2.05 s.
  fixture.tickAt(2.05 + (WelcomeFilm::duration - 5.8) + 0.01);
  // What was left of the film after 5.8 s has now run out, so the act moves on by itself and
  // everything stands at full opacity.
  EXPECT_EQ(fixture.controller->act(), Act::playing);
  EXPECT_FALSE(fixture.controller->film()->isVisibleTo(window));
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
  for (QWidget* view : fixture.controller->words()) EXPECT_DOUBLE_EQ(alphaOf(view), 1.0);
}

TEST(WelcomeWindow, AClickOnTheFilmSkipsAndAHeldFilmGoesOnFromWhereItWasHeld) {
  WelcomeFixture fixture;
  fixture.controller->show(Page::hello);
  fixture.tickAt(1);
  // The click falls at 1 s and jumps to 5.8 s, so half a second later the film stands at 6.3 s.
  fixture.controller->film()->onClick();
  fixture.tickAt(1.5);
  EXPECT_NEAR(fixture.controller->heardTo(), 6.3, 1e-9);

  // A hold pins the film to the given second, even one earlier than it had reached, and ticks do
  // not move it.
  fixture.controller->holdFilm(3);
  fixture.tickAt(10);
  EXPECT_DOUBLE_EQ(fixture.controller->heardTo(), 3);
  // Released while the clock stands at 10 s, the film goes on from 3 s. Half a second later it is
  // at 3.5 s, so the time spent held is not made up.
  fixture.controller->holdFilm(std::nullopt);
  fixture.tickAt(10.5);

  EXPECT_NEAR(fixture.controller->heardTo(), 3.5, 1e-9);
}

TEST(WelcomeWindow, ALaunchOnPermissionsShowsNoFilmAndItsClockIsPaused) {
  WelcomeFixture fixture;

  fixture.controller->show(Page::permissions);

  EXPECT_EQ(fixture.controller->act(), Act::playing);
  // The clock exists here but stands still; with reduced motion there is none at all.
  ASSERT_NE(fixture.controller->clock(), nullptr);
  EXPECT_TRUE(fixture.controller->clock()->isPaused());
  EXPECT_FALSE(fixture.controller->film()->isVisible());
  // Both values are stored by show itself, since no tick or click has happened yet.
  EXPECT_EQ(fixture.settings.welcomeReached(), 1);
  EXPECT_TRUE(fixture.settings.askedForAccessibility());
}

// Switched on right at the press, accessibility brings no visit to the system settings whose
// end would lay the page out again: the row follows at once.
TEST(WelcomeWindow, AnAskAnsweredAtOnceShowsTheNewStateOnThePermissionsPage) {
  WelcomeFixture fixture;
  // Held in an optional so that the state can be swapped in mid-test: emplace ends the first
  // override before it starts the second.
  std::optional<PermissionStateOverride> state(std::in_place, Permission::accessibility, Permission::State::refused);
  fixture.controller->show(Page::permissions);
  auto* ask = fixture.controller->window()->findChild<SymbolButton*>(QStringLiteral("permission.accessibility.ask"));
  ASSERT_NE(ask, nullptr);

  // Has to watch before the click, because askHasEnded uses it to tell when the ask is over.
  VorellTest::LogWatch logged;
  ask->click();
  // The permission changes only after the click has returned, so the row cannot have read the new
  // state during the click and must look again later.
  state.emplace(Permission::accessibility, Permission::State::allowed);
  const bool followed = VorellTest::eventually([&] {
    // Looked up anew on each try, because laying out the page again may replace the row and leave
    // an older pointer dangling.
    const auto* row = fixture.controller->window()->findChild<QWidget*>(QStringLiteral("permission.accessibility"));
    return row && row->property("state").toString() == QStringLiteral("allowed");
  });
  // The ask's later look for a question of the system's ends here, not in the next test.
  const bool askEnded = VorellTest::askHasEnded(logged);

  EXPECT_TRUE(followed) << "the row still asks for what is allowed";
  EXPECT_TRUE(askEnded);
}

TEST(WelcomeWindow, TheHelloPageClockRunsCalmWhileShownAndPausesWhenHidden) {
  WelcomeFixture fixture;
  fixture.controller->show(Page::hello);
  // Runs past the end of the film, since the calm rate belongs to the page and not to the opening.
  fixture.tickAt(WelcomeFilm::duration + 0.1);
  ASSERT_EQ(fixture.controller->act(), Act::playing);
  const FrameClock* clock = fixture.controller->clock();

  // Whether the clock runs depends on the window being shown, and that news comes through the
  // event loop, so the test waits for it.
  ASSERT_TRUE(VorellTest::eventually([&] { return !clock->isPaused(); }));
  EXPECT_EQ(clock->rate(), FrameClock::Rate::calm);
  // 33 ms between frames is about 30 frames a second.
  EXPECT_EQ(clock->intervalMilliseconds(), 33);
  fixture.controller->window()->hide();

  EXPECT_TRUE(VorellTest::eventually([&] { return clock->isPaused(); }));
}

TEST(WelcomeWindow, ClosingStoresHowFarItGotAndOnlyAQuitKeepsThePage) {
  struct Case {
    const char* name;
    Page page;
    bool quitting;
    std::int64_t stored;
    int closed;
  };
  // A close by the user on the last page stores the welcome as finished and calls onClosed. A
  // close during a quit keeps the page's own number, 1 for permissions, and calls nothing, so the
  // next launch can go on from there.
  const Case cases[] = {
      {"the user closes it on ready", Page::ready, false, Welcome::finished, 1},
      {"the application quits on permissions", Page::permissions, true, 1, 0},
  };
  for (const Case& row : cases) {
    WelcomeFixture fixture;
    const int before = openWindowCount();
    fixture.controller->show(row.page);
    // Must come before the close, which otherwise counts as the user's own.
    if (row.quitting) fixture.controller->aboutToQuit();

    fixture.controller->window()->close();

    EXPECT_EQ(fixture.controller->window(), nullptr) << row.name;
    EXPECT_EQ(fixture.settings.welcomeReached(), row.stored) << row.name;
    EXPECT_EQ(fixture.closed, row.closed) << row.name;
    EXPECT_EQ(openWindowCount(), before) << row.name;
  }
}

TEST(WelcomeWindow, ReturnGoesOnOnePagePerPressAndDoneOnTheLast) {
  struct Case {
    const char* name;
    Page page;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool held;
    std::optional<Page> after;  // none: the welcome is done
  };
  // Only a fresh press counts. An auto-repeated Return would run through several pages while the
  // key is held, and Ctrl+Return is no plain Return, whereas the keypad modifier that comes with
  // Enter must not get in the way.
  const Case cases[] = {
      {"Return from the language menu on hello", Page::hello, Qt::Key_Return, Qt::NoModifier, false, Page::permissions},
      {"Enter on the keypad on permissions", Page::permissions, Qt::Key_Enter, Qt::KeypadModifier, false, Page::ready},
      {"Return on ready", Page::ready, Qt::Key_Return, Qt::NoModifier, false, std::nullopt},
      {"a held Return", Page::hello, Qt::Key_Return, Qt::NoModifier, true, Page::hello},
      {"Ctrl+Return", Page::hello, Qt::Key_Return, Qt::ControlModifier, false, Page::hello},
  };
  for (const Case& row : cases) {
    // Reduced motion leaves no film to take the key as a skip, and lets the last page close within
    // the key press itself.
    WelcomeFixture fixture(true);
    fixture.controller->show(row.page);
    QWidget* window = fixture.controller->window();
    ASSERT_NE(window, nullptr) << row.name;
    // Where the language menu exists the key goes to it, which shows that the menu does not keep
    // Return for itself. Otherwise the window gets the key.
    QWidget* target = window->findChild<QComboBox*>(QStringLiteral("welcome.language"));
    if (!target) target = window;

    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, QString(), row.held);
    QApplication::sendEvent(target, &press);

    if (row.after) {
      ASSERT_NE(fixture.controller->window(), nullptr) << row.name;
      EXPECT_EQ(fixture.controller->page(), *row.after) << row.name;
      EXPECT_EQ(fixture.closed, 0) << row.name;
    } else {
      EXPECT_EQ(fixture.controller->window(), nullptr) << row.name;
      EXPECT_EQ(fixture.settings.welcomeReached(), Welcome::finished) << row.name;
      EXPECT_EQ(fixture.closed, 1) << row.name;
    }
  }
}

TEST(WelcomeWindow, AnotherPageLaysOutTheSameWindowAndKeepsTheAct) {
  WelcomeFixture fixture;
  fixture.controller->show(Page::hello);
  QWidget* window = fixture.controller->window();
  const int count = openWindowCount();

  fixture.controller->show(Page::ready);

  EXPECT_EQ(fixture.controller->window(), window);
  // Changing the page during the film neither ends nor restarts it.
  EXPECT_EQ(fixture.controller->act(), Act::opening);
  EXPECT_EQ(openWindowCount(), count);
  // The stored progress follows the page at once: 2 is the number of the ready page.
  EXPECT_EQ(fixture.settings.welcomeReached(), 2);
  EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("welcome.page.ready")), nullptr);
}

TEST(WelcomeWindow, DoneGrowsTheIconThenClosesOnceAndASecondFinishIsIgnored) {
  WelcomeFixture fixture;
  fixture.controller->show(Page::ready);
  QWidget* window = fixture.controller->window();
  QWidget* icon = window->findChild<QWidget*>(QStringLiteral("welcome.icon"));
  ASSERT_NE(icon, nullptr);
  // A clock pauses while its window is hidden, so the check below that it runs needs a window that
  // is really on screen.
  ASSERT_TRUE(VorellTest::eventually([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));

  // The clock still stands at 100, so the ending starts there and tickAt counts seconds into it.
  fixture.controller->finish();
  ASSERT_EQ(fixture.controller->act(), Act::closing);
  EXPECT_FALSE(fixture.controller->clock()->isPaused()) << "the ending moves on every page";
  EXPECT_EQ(fixture.controller->clock()->rate(), FrameClock::Rate::full);
  EXPECT_DOUBLE_EQ(alphaOf(icon), 0.0) << "the end mark takes the icon's place";
  // The icon must not be among the words that fade: the end mark already stands in for it, and a
  // fade would set its opacity again.
  const auto words = fixture.controller->words();
  EXPECT_EQ(std::find(words.begin(), words.end(), icon), words.end());
  fixture.tickAt(1.3);
  // Called in mid-ending on purpose. If it started the ending again at 1.3 s, the last tick, at
  // length + 0.01, would come too early and the window would still be open.
  fixture.controller->finish();
  fixture.tickAt(1.6);
  ASSERT_NE(fixture.controller->endMark(), nullptr);
  const QRectF mark = fixture.controller->endMark()->markRect();
  EXPECT_NEAR(mark.center().x(), 380, 1) << "the mark stands in the middle";
  EXPECT_GT(mark.width(), 128);
  EXPECT_TRUE(fixture.controller->isBare());
  EXPECT_LT(fixture.controller->backdrop()->opacity(), 1);
  for (QWidget* view : fixture.controller->words()) EXPECT_DOUBLE_EQ(alphaOf(view), 0.0);
  // The ending is still under way at 1.6 s, so the owner must not have been told yet.
  EXPECT_EQ(fixture.closed, 0);

  fixture.tickAt(WelcomeEnding::length + 0.01);

  EXPECT_EQ(fixture.controller->window(), nullptr) << "a second finish did not start the ending again";
  EXPECT_EQ(fixture.settings.welcomeReached(), Welcome::finished);
  EXPECT_EQ(fixture.closed, 1);
  // Two calls to finish, yet only one request for a landing place.
  EXPECT_EQ(fixture.landings, 1);
}

// --- Pages ---------------------------------------------------------------------------------

std::vector<std::string> buttonsOf(QWidget* row) {
  std::vector<std::string> names;
  for (auto* button : row->findChildren<GlassButton*>()) names.push_back(button->objectName().toStdString());
  // Sorted, so that the comparison does not depend on the order in which the row creates its
  // buttons. The expected lists are in alphabetical order for the same reason.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WelcomePages, EachPageHasItsButtonsAndThreeDotsWithItsOwnMarked) {
  struct Case {
    Page page;
    std::vector<std::string> buttons;
    QString forward;
    GlassButton::ImagePosition forwardSymbol;
  };
  const Case cases[] = {
      {Page::hello, {"welcome.forward"}, QStringLiteral("Get Started"), GlassButton::ImagePosition::trailing},
      {Page::permissions,
       {"welcome.back", "welcome.forward"},
       QStringLiteral("Continue"),
       GlassButton::ImagePosition::trailing},
      {Page::ready,
       {"welcome.back", "welcome.forward", "welcome.try"},
       QStringLiteral("Done"),
       GlassButton::ImagePosition::leading},
  };
  // Lives until the end of the test, so the rows are built and their titles read in English
  // whatever the system's language is.
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  for (const Case& row : cases) {
    // The row comes without a parent to delete it, so the test owns it.
    std::unique_ptr<QWidget> bottom(WelcomePages::bottomRow(row.page, {}));

    EXPECT_EQ(buttonsOf(bottom.get()), row.buttons);
    const auto* forward = bottom->findChild<GlassButton*>(QStringLiteral("welcome.forward"));
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->title().trimmed(), row.forward);
    EXPECT_EQ(forward->imagePosition(), row.forwardSymbol);
    const auto dots = bottom->findChildren<QWidget*>(QStringLiteral("welcome.dot"));
    ASSERT_EQ(dots.size(), 3);
    for (int index = 0; index < 3; ++index) {
      // Exactly one dot is marked, the one whose index is the page's number. As findChildren
      // follows the object tree, this also requires the dots to be added in page order.
      EXPECT_EQ(dots[index]->property("current").toBool(), index == Welcome::rawValue(row.page));
    }
  }
}

TEST(WelcomePages, TheFolderReadsFromTheHomeFolderAsTilde) {
  struct Case {
    const char* folder;
    const char* home;
    const char* shown;
  };
  // The home folder counts only as whole path components: /home/anabel begins with the letters of
  // /home/ana but does not lie inside it. A slash at the end of the home folder makes no
  // difference, and dot segments are resolved first, so /home/ana/./Pictures/../Shots reads
  // ~/Shots.
  const Case cases[] = {
      {"/home/ana/Pictures/Vorell", "/home/ana", "~/Pictures/Vorell"}, {"/home/ana", "/home/ana/", "~"},
      {"/home/anabel/Pictures", "/home/ana", "/home/anabel/Pictures"}, {"/srv/shots", "/home/ana", "/srv/shots"},
      {"/home/ana/./Pictures/../Shots", "/home/ana", "~/Shots"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(WelcomePages::folderText(row.folder, row.home), QString::fromUtf8(row.shown)) << row.folder;
  }
}

TEST(WelcomePages, TheLanguageMenuStoresAnotherLanguageAndTellsOnTheNextTurn) {
  WelcomeFixture fixture;
  int told = 0;
  fixture.controller->onLanguageChosen = [&] { ++told; };
  fixture.controller->show(Page::hello);
  auto* menu = fixture.controller->window()->findChild<QComboBox*>(QStringLiteral("welcome.language"));
  ASSERT_NE(menu, nullptr);
  const auto choices = WelcomePages::languageChoices();
  ASSERT_EQ(choices.size(), 8u);
  EXPECT_EQ(choices[0].second, QStringLiteral("繁體中文"));
  EXPECT_EQ(choices[7].second, QStringLiteral("Español"));
  EXPECT_EQ(menu->currentText(), QStringLiteral("English"));

  // Emits the signal as if the user had picked entry 2, the language already stored. Turning the
  // event loop once lets a notice queued by mistake arrive before the count is checked.
  menu->activated(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0) << "the stored language changes nothing";
  menu->activated(5);
  // No events have been handled since the signal, so the notice must be deferred. Calling at once
  // could lead to the page being rebuilt, and the menu deleted, while its own signal is still
  // being delivered.
  EXPECT_EQ(told, 0) << "not while the menu that asked is still in use";

  ASSERT_TRUE(VorellTest::eventually([&] { return told == 1; }));
  EXPECT_EQ(fixture.settings.interfaceLanguage(), InterfaceLanguage::german);
}

// Every text a page shows, with where it is, for comparing one language's build with another's.
std::vector<std::pair<QString, QString>> textsOf(QWidget* window) {
  std::vector<std::pair<QString, QString>> texts;
  for (auto* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(window)) continue;
    // Key caps, the folder and the language names read alike in every language.
    bool same = false;
    // Climbs from the label to the window, because the label may sit inside the widget that
    // exempts it.
    for (QWidget* up = label; up != nullptr && up != window; up = up->parentWidget()) {
      const QString name = up->objectName();
      // inherits compares the class name as text, namespace included. Renaming or moving that
      // class would quietly bring its labels back into the comparison.
      if (up->inherits("Vorell::KeyCaps") || name == QStringLiteral("welcome.folder")) same = true;
    }
    if (!same) texts.emplace_back(label->objectName(), label->text());
  }
  for (auto* button : window->findChildren<GlassButton*>()) {
    texts.emplace_back(button->objectName(), button->title());
    if (!button->toolTip().isEmpty())
      texts.emplace_back(button->objectName() + QStringLiteral(".tip"), button->toolTip());
  }
  // The order follows the object tree. The translation test pairs two languages by index, so a
  // page has to build its widgets in the same order in each.
  return texts;
}

// Whether any text of the window is cut: a wrapped label needs more height than it has, a
// one-line one or a button more width.
std::vector<QString> cutTexts(QWidget* window) {
  std::vector<QString> cut;
  for (auto* label : window->findChildren<QLabel*>()) {
    // Empty and hidden labels cannot look cut, and the folder shows a path, whose length has
    // nothing to do with the translation.
    if (label->text().isEmpty() || !label->isVisibleTo(window) ||
        label->objectName() == QStringLiteral("welcome.folder")) {
      continue;
    }
    const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                        : label->sizeHint().width() <= label->width();
    if (!fits) cut.push_back(label->text());
  }
  for (auto* button : window->findChildren<GlassButton*>()) {
    if (button->sizeHint().width() > button->width()) cut.push_back(button->title());
  }
  return cut;
}

TEST(WelcomePages, EveryPageIsTranslatedAndFitsInEveryLanguage) {
  std::map<Page, std::vector<std::pair<QString, QString>>> english;
  // English goes first because the other languages are compared with the texts it leaves in the
  // map.
  std::vector<InterfaceLanguage> languages{InterfaceLanguage::english};
  for (InterfaceLanguage language : InterfaceLanguage::allCases()) {
    if (language != InterfaceLanguage::english) languages.push_back(language);
  }
  for (InterfaceLanguage language : languages) {
    // Set before the fixture is built, so that the window's texts are made in this language.
    InterfaceLanguageOverride shown(language);
    for (Page page : Welcome::allPages) {
      WelcomeFixture fixture(true);
      fixture.controller->show(page);
      QWidget* window = fixture.controller->window();
      // Runs the pending layout now; the widths and heights measured below would otherwise be out
      // of date.
      window->layout()->activate();
      ASSERT_TRUE(
          VorellTest::eventually([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
      const std::string where = language.code() + " " + std::to_string(Welcome::rawValue(page));
      window->grab().save(VorellTest::reviewFolder(QStringLiteral("welcome-review"))
                              .filePath(QStringLiteral("page-%1-%2.png")
                                            .arg(QString::fromStdString(language.code()))
                                            .arg(Welcome::rawValue(page))));

      EXPECT_EQ(cutTexts(window), std::vector<QString>{}) << where;
      // A layout that needs more height than the window has would squeeze its widgets, even if no
      // single label reported a cut.
      EXPECT_LE(window->layout()->minimumSize().height(), window->height()) << where;
      const auto texts = textsOf(window);
      if (language == InterfaceLanguage::english) {
        english[page] = texts;
        continue;
      }
      // Stops here on a mismatch, since the loop below indexes the English list with this
      // language's positions.
      ASSERT_EQ(texts.size(), english[page].size()) << where;
      for (std::size_t index = 0; index < texts.size(); ++index) {
        // Some languages keep the product line as it is written in English.
        if (texts[index].first == QStringLiteral("welcome.product")) continue;
        // A text equal to the English one at the same place counts as not translated.
        EXPECT_NE(texts[index].second, english[page][index].second) << where << " " << texts[index].first.toStdString();
      }
    }
  }
}

// Where each line of a wrapping label begins, as offsets into the text without its joiners,
// laid out as the label lays out its plain text.
std::vector<qsizetype> lineStarts(const QLabel& label) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option(label.alignment());
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<qsizetype> starts;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width must be set before the next createLine, as it decides how much text this line
    // takes and so where the next one begins.
    line.setLineWidth(label.contentsRect().width());
    // Counts the characters before the line without the joiners: a line that starts at offset 7
    // with two joiners before it is reported as 5. This makes the offsets comparable with those of
    // the plain text.
    starts.push_back(label.text().left(line.textStart()).remove(QChar(wordJoiner)).size());
  }
  layout.endLayout();
  return starts;
}

TEST(WelcomePages, JapaneseHeadlinesAndTextsBreakTheirLinesBetweenPhrases) {
  InterfaceLanguageOverride japanese(InterfaceLanguage::japanese);
  int wrapped = 0;
  for (Page page : Welcome::allPages) {
    WelcomeFixture fixture(true);
    fixture.controller->show(page);
    QWidget* window = fixture.controller->window();
    window->layout()->activate();
    for (const auto* label : window->findChildren<QLabel*>()) {
      if (!label->wordWrap() || !label->isVisibleTo(window) || label->text().isEmpty()) continue;
      // The label's text carries joiners that forbid breaks inside phrases. Without them it is the
      // plain text that the phrase offsets refer to.
      const QString text = QString(label->text()).remove(QChar(wordJoiner));
      const std::vector<qsizetype> phraseEnds = lineBreakOffsets(text, InterfaceLanguage::japanese);
      const std::vector<qsizetype> starts = lineStarts(*label);
      // Counts the labels that really wrap. A label on one line skips the loop below, so without
      // the count the test could pass having checked no break at all.
      wrapped += starts.size() > 1 ? 1 : 0;

      // Starts at 1, because the first line begins at offset 0, which is no break.
      for (std::size_t line = 1; line < starts.size(); ++line) {
        // The binary search relies on the phrase offsets being in ascending order.
        EXPECT_TRUE(std::binary_search(phraseEnds.begin(), phraseEnds.end(), starts[line]))
            << text.left(starts[line]).toStdString() << " / " << text.mid(starts[line]).toStdString();
      }
      // Assistive technology is given the plain text, free of the invisible joiners.
      EXPECT_EQ(label->accessibleName(), text);
    }
  }
  // The headline and lead of the hello page, among others, take more than one line.
  EXPECT_GE(wrapped, 2);
}

}  // namespace
