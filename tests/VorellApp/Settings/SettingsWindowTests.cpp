/*
 * These tests drive the settings window and its Shortcuts pane through a real controller, with the
 * delegate fixture supplying the settings store and a session that records which hot keys are
 * grabbed. Input goes in as clicks and hand-made key events, and results are read from the store,
 * the grabbed keys, the widgets, the beep count and the last notice. Part of the work is put off
 * to the event loop, so a test that needs its outcome pumps events first. Panes are replaced when
 * rebuilt, so widgets are looked up again after each such step. Interface language, beeps, notices
 * and the count of open windows outlive a single test, hence the restored language and the values
 * taken beforehand for comparison.
 */
#include "tests/Support/DelegateTestSupport.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellApp/Settings/ResetButton.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Settings/ShortcutRecorder.h"
#include "VorellApp/Settings/ShortcutsPane.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Vorell;
using Pane = SettingsWindowController::Pane;
using Modifiers = KeyCombo::Modifiers;

namespace {

// Runs what was put off to after the current event: the pane's rebuild, the forgetting of a closed window.
void runDeferredSteps() {
  // A handler run in one round may post further work, such as a rebuild that then schedules the
  // old pane's deletion; the later rounds pick that up.
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::processEvents();
    // With no event loop running, processEvents leaves deleteLater requests waiting, so they are
    // delivered by naming their event type. The null receiver means every object in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A controller over the fixture's settings whose hot-key callbacks reach the delegate's shortcuts.
struct SettingsWindowFixture {
  // The language comes from the fixture's own settings before any widget exists, and launching is
  // finished before the controller is built on the delegate's shortcuts.
  SettingsWindowFixture() {
    setAppInterfaceLanguage(delegate.settings.interfaceLanguage());
    delegate.delegate->finishLaunching();
    GlobalShortcuts* shortcuts = &delegate.delegate->globalShortcuts();
    // The callbacks stand in for the app: one suspends the grabs, the next counts and re-applies
    // them, the third does nothing, and the last counts changed settings. They capture this
    // fixture and the delegate's shortcuts by pointer, so the controller must not outlive either.
    controller = std::make_unique<SettingsWindowController>(
        delegate.settings, [shortcuts] { shortcuts->suspendAll(); },
        [this, shortcuts] {
          ++applied;
          shortcuts->applyChange();
        },
        [] {}, [this] { ++settingsChanged; });
  }
  // The controller goes first, while everything its callbacks point to still exists and before the
  // language changes under its widgets. English is then put back because the language is shared by
  // the whole process and the next test would inherit it.
  ~SettingsWindowFixture() {
    controller.reset();
    setAppInterfaceLanguage(InterfaceLanguage::english);
  }

  // The object name is the fixed prefix plus the action's entry in the name table, which is
  // indexed by the enum value. The search covers only the pane shown now, so it gives null on a
  // pane without that recorder, and the pointer goes stale once the pane is rebuilt.
  ShortcutRecorder* recorder(ShortcutAction action) const {
    return controller->paneView()->findChild<ShortcutRecorder*>(
        QStringLiteral("vorell.settings.recorder.") +
        QString::fromUtf8(ChoiceNames<ShortcutAction>::names[static_cast<std::size_t>(action)].data()));
  }
  // The list is collected afresh on each call, from the pane shown now. Tests rely on its first
  // entry being the arrow for image capture.
  QList<ResetButton*> resetArrows() const { return controller->paneView()->findChildren<ResetButton*>(); }

  // Declared before the controller, so it is destroyed after it; the controller uses its settings
  // and shortcuts.
  VorellTest::DelegateFixture delegate;
  // Goes up once per call of the apply callback, so tests can tell one re-registration from
  // several.
  int applied = 0;
  int settingsChanged = 0;
  std::unique_ptr<SettingsWindowController> controller;
};

TEST(SettingsWindowTest, AFreshOpenShowsGeneralAndAPaneFillsOnlyItsOwnTab) {
  SettingsWindowFixture fresh;
  SettingsWindowFixture onShortcuts;

  // Without a pane a new window falls back to General.
  fresh.controller->openOnPane(std::nullopt);
  onShortcuts.controller->openOnPane(Pane::shortcuts);

  EXPECT_EQ(fresh.controller->pane(), Pane::general);
  EXPECT_EQ(onShortcuts.controller->pane(), Pane::shortcuts);
  EXPECT_EQ(onShortcuts.controller->paneView()->objectName(), QStringLiteral("vorell.settings.pane.shortcuts"));
  // The tint marks the chosen tab, so each of the others must have none; the raw value in the
  // message tells which tab failed.
  for (Pane pane : SettingsWindowController::shownPanes) {
    const GlassButton* tab = onShortcuts.controller->tab(pane);
    ASSERT_NE(tab, nullptr);
    if (pane == Pane::shortcuts) {
      ASSERT_TRUE(tab->tint().has_value());
      EXPECT_EQ(tab->tint()->current(), paletteIndigo().current());
    } else {
      EXPECT_FALSE(tab->tint().has_value()) << SettingsWindowController::rawValue(pane);
    }
  }
  EXPECT_EQ(onShortcuts.controller->window()->windowTitle(), QStringLiteral("Vorell Settings"));
}

// Opening again, with the same pane or with none, must not throw away the widget that is showing,
// whereas a click on the tab replaces it even though the pane stays the same.
TEST(SettingsWindowTest, OpeningOnTheShownPaneKeepsItWhileItsTabBuildsItAnew) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);
  // Kept only to compare addresses. It must not be followed after the click, which replaces the
  // pane.
  QWidget* first = fixture.controller->paneView();

  fixture.controller->openOnPane(Pane::shortcuts);
  fixture.controller->openOnPane(std::nullopt);
  QWidget* afterOpening = fixture.controller->paneView();
  fixture.controller->tab(Pane::shortcuts)->click();

  EXPECT_EQ(afterOpening, first);
  EXPECT_NE(fixture.controller->paneView(), first);
  EXPECT_EQ(fixture.controller->pane(), Pane::shortcuts);
}

TEST(SettingsWindowTest, TheWindowFitsATallerPaneAndMovesUpToStayOnTheScreen) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(std::nullopt);
  runDeferredSteps();
  QMainWindow* window = fixture.controller->window();
  // The window's height without its pane.
  const int frameHeight = window->height() - fixture.controller->paneView()->height();
  // Starts well below the screen's top, so that the later check of the top edge proves a move; the
  // left edge of 40 must survive it.
  window->move(40, 200);

  fixture.controller->tab(Pane::shortcuts)->click();
  runDeferredSteps();

  const QWidget* pane = fixture.controller->paneView();
  EXPECT_TRUE(pane->isVisible());
  EXPECT_GE(window->height(), frameHeight + pane->sizeHint().height());
  // This platform's screen is shorter than the pane: the window's top goes to the screen's top.
  const QRect usable = window->screen()->availableGeometry();
  // States the premise of the next check: only a window taller than the usable area has to end up
  // exactly at its top. If the premise fails, the test stops here.
  ASSERT_GT(window->frameGeometry().height(), usable.height());
  EXPECT_EQ(window->frameGeometry().top(), usable.top());
  EXPECT_EQ(window->frameGeometry().left(), 40);
}

// Unlike opening while the window is up, opening after a close forgets the last pane. No deferred
// steps run in between, so the new opening comes while the forgetting of the closed window may
// still be pending.
TEST(SettingsWindowTest, AReopenedWindowShowsGeneralWhenNoPaneIsGiven) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);

  fixture.controller->window()->close();
  fixture.controller->openOnPane(std::nullopt);

  EXPECT_EQ(fixture.controller->pane(), Pane::general);
  EXPECT_TRUE(fixture.controller->window()->isVisible());
}

TEST(SettingsWindowTest, TheWidthHoldsTheWholeTabRowAndIsNeverUnder600) {
  SettingsWindowFixture english;
  english.controller->openOnPane(std::nullopt);
  setAppInterfaceLanguage(InterfaceLanguage::german);
  SettingsWindowFixture german;
  german.controller->openOnPane(std::nullopt);

  for (const SettingsWindowFixture* fixture : {&english, &german}) {
    const QMainWindow* window = fixture->controller->window();
    const auto* row = window->findChild<QWidget*>(QStringLiteral("vorell.settings.tabs"));
    // The row's position is relative to its parent, so it is mapped into window coordinates before
    // the margins are measured.
    const QRect inWindow(row->mapTo(window, QPoint(0, 0)), row->size());
    EXPECT_GE(fixture->controller->width(), 600);
    EXPECT_EQ(window->width(), fixture->controller->width());
    // The whole row, unsqueezed, with 22 points of room on either side.
    EXPECT_GE(row->width(), row->sizeHint().width());
    EXPECT_GE(inWindow.left(), 22);
    // QRect::right() is left + width - 1, so one is added to get the true edge. In a window 600
    // wide the row must lie between 22 and 578, which leaves it at most 556.
    EXPECT_LE(inWindow.right() + 1, window->width() - 22);
  }
}

TEST(SettingsWindowTest, MakingAnewKeepsThePaneAndCornerAndCountsOnce) {
  SettingsWindowFixture fixture;
  // The count covers the whole process, so the test compares with its value before opening rather
  // than with zero.
  const int countBefore = openWindowCount();
  // A short pane, so the window stays where it is put on the small screen of this platform.
  fixture.controller->openOnPane(Pane::recording);
  fixture.controller->window()->move(130, 90);
  // The corner is read back instead of assumed to be the point asked for, so the test depends only
  // on it staying the same.
  const QPoint corner = fixture.controller->window()->frameGeometry().topLeft();
  // Changing the language gives the rebuild a visible trace: the tab's title must come back in
  // German.
  setAppInterfaceLanguage(InterfaceLanguage::german);

  fixture.controller->makeAnew();
  runDeferredSteps();

  EXPECT_EQ(fixture.controller->pane(), Pane::recording);
  EXPECT_EQ(fixture.controller->window()->frameGeometry().topLeft(), corner);
  EXPECT_EQ(fixture.controller->tab(Pane::recording)->title().trimmed(), QStringLiteral("Aufnahme"));
  // One more than before, not two: the replaced window must no longer be counted beside its
  // successor.
  EXPECT_EQ(openWindowCount(), countBefore + 1);

  fixture.controller->window()->close();
  // Making anew applies only to an open window; after a close it must not bring one back.
  fixture.controller->makeAnew();
  runDeferredSteps();

  EXPECT_EQ(openWindowCount(), countBefore);
  EXPECT_FALSE(fixture.controller->window() && fixture.controller->window()->isVisible());
}

TEST(SettingsWindowTest, EscapeEndsARecordingFirstAndThenClosesTheWindow) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);
  fixture.recorder(ShortcutAction::imageCapture)->click();
  // The pane is made anew after a recording ends: the recorder is found each time.
  auto pressEscape = [&fixture] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0, 0);
    QCoreApplication::sendEvent(fixture.recorder(ShortcutAction::imageCapture), &press);
  };

  pressEscape();
  runDeferredSteps();
  // Both results are stored now, because the second Escape closes the window and the pane with it.
  const bool recordingEnded = !fixture.recorder(ShortcutAction::imageCapture)->isRecording();
  const bool openAfterFirst = fixture.controller->window() && fixture.controller->window()->isVisible();
  pressEscape();
  runDeferredSteps();

  EXPECT_TRUE(recordingEnded);
  EXPECT_TRUE(openAfterFirst);
  EXPECT_EQ(fixture.controller->window(), nullptr);
  // The click on the recorder suspended the grabs, so finding six again shows that ending the
  // recording brought them back. The other actions of the fifteen are not grabbed from the
  // session.
  EXPECT_EQ(fixture.delegate.session.grabbed.size(), 6u);
}

TEST(SettingsWindowTest, ClosingWhileAShortcutIsRecordedLeavesTheShortcutsRegistered) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);
  fixture.recorder(ShortcutAction::imageCapture)->click();
  // Read before closing, since the close registers the keys again and would hide that they had
  // been released.
  const bool suspended = fixture.delegate.session.grabbed.empty();

  fixture.controller->window()->close();
  runDeferredSteps();

  EXPECT_TRUE(suspended);
  EXPECT_EQ(fixture.delegate.session.grabbed.size(), 6u);
  EXPECT_EQ(fixture.controller->window(), nullptr);
}

TEST(SettingsWindowTest, ASwitchWritesItsSettingAtOnceAndAppliesItOnce) {
  SettingsWindowFixture fixture;
  // Set to the opposite of the expected result, so only the click can make it true. This direct
  // write does not pass through the controller and is not counted in settingsChanged.
  fixture.delegate.settings.setPlaysSounds(false);
  SettingSwitch* control =
      fixture.controller->makeSettingSwitch(&SettingsStore::playsSounds, &SettingsStore::setPlaysSounds);

  control->click();

  EXPECT_TRUE(fixture.delegate.settings.playsSounds());
  EXPECT_EQ(fixture.settingsChanged, 1);
  // The switch was made outside any pane, so the test disposes of it, while the controller and
  // store are still there.
  delete control;
}

TEST(ChoiceMenuMakerTest, ShowsTheCurrentValueOrTheFirstAndHandsOverTheChosenValue) {
  const std::vector<std::pair<int, QString>> choices{{3, QStringLiteral("3 s")}, {5, QStringLiteral("5 s")}};
  std::vector<int> chosen;
  const std::unique_ptr<ChoiceMenu> onFive(
      makeChoiceMenu<int>(choices, 5, [&](const int& value) { chosen.push_back(value); }));
  const std::unique_ptr<ChoiceMenu> onNone(
      makeChoiceMenu<int>(choices, 7, [&](const int& value) { chosen.push_back(value); }));

  // As a choice from the list arrives.
  emit onNone->activated(1);

  EXPECT_EQ(onFive->currentIndex(), 1);
  // Index 1 maps to the pair {5, "5 s"}, so 5 is handed over, although the menu was made with 7,
  // which is not in the list. A single entry also shows that building the two menus reported no
  // choice.
  EXPECT_EQ(chosen, std::vector<int>{5});
}

// --- The Shortcuts pane ----------------------------------------------------------------------

// Records a combination on the action's recorder as the keyboard gives it.
void record(ShortcutRecorder* recorder, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  // The click starts the recording; the key event is then sent straight to the recorder, so the
  // widget needs no keyboard focus.
  recorder->click();
  QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
  QCoreApplication::sendEvent(recorder, &press);
}

TEST(ShortcutsPaneTest, ACombinationAnotherActionHasIsRefusedAndTheNoticeNamesTheFirst) {
  SettingsWindowFixture fixture;
  // Ctrl+Alt+K for capture, then asked of an editor action: refused across the groups.
  const KeyCombo taken{40, Modifiers{Modifiers::ctrl, Modifiers::alt}};
  fixture.delegate.settings.setShortcut(taken, ShortcutAction::imageCapture);
  // Written straight to the store, which lets two actions hold the same combination. The refusal
  // then has two holders to choose from and must name image capture.
  fixture.delegate.settings.setShortcut(taken, ShortcutAction::grabText);
  fixture.controller->openOnPane(Pane::shortcuts);
  const auto beeps = systemBeepCount();

  // X key code 45 becomes key code 40 in KeyCombo, the same key as in the combination already
  // taken.
  record(fixture.recorder(ShortcutAction::zoomIn), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45);
  runDeferredSteps();

  EXPECT_EQ(fixture.delegate.settings.shortcut(ShortcutAction::zoomIn), defaultCombo(ShortcutAction::zoomIn));
  EXPECT_EQ(systemBeepCount() - beeps, 1u);
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(),
            QStringLiteral("Ctrl+Alt+K is already the shortcut for “Capture an image”"));
  EXPECT_EQ(fixture.recorder(ShortcutAction::zoomIn)->text(),
            QString::fromStdString(defaultCombo(ShortcutAction::zoomIn).displayText()));
  // A refused recording still applies once, because starting it had suspended all grabs.
  EXPECT_EQ(fixture.applied, 1);
}

TEST(ShortcutsPaneTest, TheSameCombinationStoresNothingAndSaysNothing) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);
  // Leaves a known text as the last notice; if it is still there afterwards, the pane has shown
  // nothing of its own.
  showNotice(QStringLiteral("pane test: mark"), NoticeKind::info, MessagePlace::bottom(), 1);
  const auto beeps = systemBeepCount();

  // Alt+Super+A, capture's own default: X key code 38 is A.
  record(fixture.recorder(ShortcutAction::imageCapture), Qt::Key_A, Qt::AltModifier | Qt::MetaModifier, 38);
  runDeferredSteps();

  EXPECT_TRUE(fixture.delegate.settings.isDefaultShortcut(ShortcutAction::imageCapture));
  EXPECT_EQ(systemBeepCount(), beeps);
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(), QStringLiteral("pane test: mark"));
  EXPECT_EQ(fixture.applied, 1);
  EXPECT_EQ(fixture.delegate.session.grabbed.size(), 6u);
}

TEST(ShortcutsPaneTest, ANewCombinationIsGrabbedAtOnceAndItsArrowPutsTheDefaultBack) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);
  const auto id = static_cast<std::uint32_t>(HotkeyCenter::Identifier::imageCapture);
  const KeyCombo combo{40, Modifiers{Modifiers::ctrl, Modifiers::alt}};

  record(fixture.recorder(ShortcutAction::imageCapture), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45);
  runDeferredSteps();
  // Copied now, because the reset below replaces the grab under the same identifier.
  const KeyCombo grabbedAfterRecording = fixture.delegate.session.grabbed.at(id);
  std::vector<bool> enabled;
  for (const ResetButton* arrow : fixture.resetArrows()) enabled.push_back(arrow->isEnabled());

  EXPECT_EQ(fixture.delegate.settings.shortcut(ShortcutAction::imageCapture), combo);
  EXPECT_EQ(grabbedAfterRecording, combo);
  EXPECT_EQ(fixture.recorder(ShortcutAction::imageCapture)->text(), QStringLiteral("Ctrl+Alt+K"));
  // There is one arrow for each of the fifteen actions. Stopping on a wrong count also keeps
  // front() from being called on an empty list.
  ASSERT_EQ(enabled.size(), 15u);
  // Only the changed shortcut may be reset: one arrow is enabled, and it is the first.
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), true), 1);
  EXPECT_TRUE(enabled.front());

  fixture.resetArrows().front()->click();
  runDeferredSteps();

  EXPECT_EQ(fixture.delegate.session.grabbed.at(id), defaultCombo(ShortcutAction::imageCapture));
  // The arrows are fetched again, since the reset rebuilt the pane and the earlier pointers may be
  // gone.
  for (const ResetButton* arrow : fixture.resetArrows()) EXPECT_FALSE(arrow->isEnabled());
}

TEST(ShortcutsPaneTest, RestoreAllDefaultsPutsEveryShortcutBack) {
  SettingsWindowFixture fixture;
  // Two different actions are moved off their defaults, so restoring just one would not pass.
  fixture.delegate.settings.setShortcut(KeyCombo{40, Modifiers::ctrl}, ShortcutAction::grabText);
  fixture.delegate.settings.setShortcut(KeyCombo{41, Modifiers::ctrl}, ShortcutAction::nextCapture);
  fixture.controller->openOnPane(Pane::shortcuts);
  auto* restoreAll =
      fixture.controller->paneView()->findChild<GlassButton*>(QStringLiteral("vorell.settings.restoreAll"));
  ASSERT_NE(restoreAll, nullptr);

  restoreAll->click();
  runDeferredSteps();

  // Casts 0 to 14 to the action, so the bound has to follow the number of values in
  // ShortcutAction.
  for (std::size_t index = 0; index < 15; ++index) {
    EXPECT_TRUE(fixture.delegate.settings.isDefaultShortcut(static_cast<ShortcutAction>(index))) << index;
  }
  for (const ResetButton* arrow : fixture.resetArrows()) EXPECT_FALSE(arrow->isEnabled());
  // Both changes are undone with one apply rather than one per shortcut; the direct writes above
  // are not counted.
  EXPECT_EQ(fixture.applied, 1);
}

TEST(ShortcutsPaneTest, TheExplanationNamesTheKeysOfThisDesktop) {
  SettingsWindowFixture fixture;
  fixture.controller->openOnPane(Pane::shortcuts);

  const auto infos = fixture.controller->paneView()->findChildren<InfoButton*>();

  // The exact count also guards front(), which is expected to be the explanation about recording.
  ASSERT_EQ(infos.size(), 2);
  EXPECT_EQ(infos.front()->explanation(),
            QStringLiteral("Click the button on the right, then press the new combination (with Super, Alt or Ctrl). "
                           "Esc cancels. The arrow beside it restores the default."));
}

}  // namespace
