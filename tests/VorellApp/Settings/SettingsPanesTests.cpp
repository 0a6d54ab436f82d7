/*
 * Drives the panes of the settings window through their own controls and compares what is shown,
 * what lands in the settings file and which callbacks run. A fixture joins one controller to a
 * settings file and counts the callbacks, and the tests find widgets by object name in the pane
 * now shown. Values stored before a pane opens test how it reads them; presses are checked by
 * reading the file back. Some changes wait for the event loop, so those tests run the refreshes
 * before they look again. The interface language, the environment and the handler of file
 * addresses belong to the whole process and are put back.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UrlOpenings.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/ModalRun.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Settings/CapturesFolderSection.h"
#include "VorellApp/Settings/SettingSwitch.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Settings/OpenAtLogin.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellPlatform/Desktop/FileManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace Vorell;
using Pane = SettingsWindowController::Pane;

namespace {

// Deferred deletions are sent by name because processEvents alone leaves them waiting while no
// event loop is running. One round can post work for the next, hence three of them. Widgets found
// before this call may be gone after it.
void runPaneRefreshes() {
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A controller over the fixture's settings file that counts its callbacks; a new language or
// glass makes the window anew in it, as the application does.
struct PanesFixture {
  PanesFixture() {
    // The language belongs to the whole process, so it is taken from this fixture's settings
    // before the controller exists and can build anything in it.
    setAppInterfaceLanguage(delegate.settings.interfaceLanguage());
    controller = std::make_unique<SettingsWindowController>(
        delegate.settings, [] {}, [this] { ++hotkeysApplied; },
        [this] {
          ++interfaceChanges;
          // The language has to change before the window is made anew, or the new window would be
          // built with the old words.
          setAppInterfaceLanguage(delegate.settings.interfaceLanguage());
          controller->makeAnew();
        },
        [this] { ++settingsChanges; });
  }
  ~PanesFixture() {
    // The controller goes first, while the language it was showing is still set and the settings
    // it refers to are alive. English is then put back for the next test, whatever language this
    // one chose.
    controller.reset();
    setAppInterfaceLanguage(InterfaceLanguage::english);
  }

  // Looks only in the pane now shown and gives null when the name is not there. A pane that is
  // rebuilt has new widgets, so look again after a refresh instead of keeping the pointer.
  template <typename View>
  View* find(const QString& name) const {
    return controller->paneView()->findChild<View*>(name);
  }
  // The object name ends in the settings key, so "captureDelay" finds
  // vorell.settings.menu.captureDelay. Switches follow the same pattern, which lets the tables
  // below use one word for both the control and its key.
  ChoiceMenu* menu(const char* key) const { return find<ChoiceMenu>(QStringLiteral("vorell.settings.menu.") + key); }
  SettingSwitch* settingSwitch(const char* key) const {
    return find<SettingSwitch>(QStringLiteral("vorell.settings.switch.") + key);
  }
  QWidget* row(const char* key) const { return find<QWidget>(QStringLiteral("vorell.settings.row.") + key); }
  SymbolButton* folderButton(const char* key) const {
    return find<SymbolButton>(QStringLiteral("vorell.settings.folder.") + key);
  }

  // What a second store reading the same settings file sees.
  DefaultsDictionary stored() const {
    return Defaults(delegate.folder.path(), "app.vorell.Vorell").dictionaryRepresentation();
  }

  VorellTest::DelegateFixture delegate;
  int hotkeysApplied = 0;
  int interfaceChanges = 0;
  int settingsChanges = 0;
  // Made in the constructor's body, when the counters that its callbacks raise are already set to
  // 0.
  std::unique_ptr<SettingsWindowController> controller;
};

// Chooses the entry as the user does: the menu shows it and reports it.
void chooseEntry(ChoiceMenu* menu, const QString& title) {
  // A failed assertion leaves only this helper. The test is marked as failed, but its caller goes
  // on with the next line.
  ASSERT_NE(menu, nullptr);
  const int index = menu->findText(title);
  ASSERT_GE(index, 0) << title.toStdString();
  menu->setCurrentIndex(index);
  // Setting the index from code does not send activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand.
  emit menu->activated(index);
}

QStringList entries(const ChoiceMenu* menu) {
  QStringList titles;
  for (int index = 0; index < menu->count(); ++index) titles << menu->itemText(index);
  return titles;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // An unset variable and one set to an empty text are told apart, so that the destructor
    // removes the first and writes back the second.
    if (const char* before = std::getenv(name)) before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive the
  // object. String literals do.
  const char* name_;
  std::optional<std::string> before_;
};

// --- Stored values as the menus show them --------------------------------------------------

struct StoredMenuCase {
  const char* name;
  Pane pane;
  // Writes to the raw defaults and not through the setters of the store, so a case can leave a
  // number there that no menu entry offers.
  std::function<void(Defaults&)> store;
  const char* menu;
  const char* shown;
  friend void PrintTo(const StoredMenuCase& row, std::ostream* out) { *out << row.name; }
};

class StoredValueShownTest : public ::testing::TestWithParam<StoredMenuCase> {};

// The value has to be stored before the pane opens, because this test does not refresh a pane that
// is already built.
TEST_P(StoredValueShownTest, TheMenuShowsTheValueAsItReads) {
  const StoredMenuCase& row = GetParam();
  PanesFixture fixture;
  row.store(fixture.delegate.settings.defaults());

  fixture.controller->openOnPane(row.pane);

  ChoiceMenu* menu = fixture.menu(row.menu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->currentText().toStdString(), row.shown);
}

// A number without an entry of its own still has to show one. A delay of 7 shows 5 seconds and a
// rate of 24 shows 30 fps, but a wheel step of 20 shows 10% although 15% and 25% lie nearer, so
// the entry is not simply the closest one. A fade of 0 is a value in its own right and stays until
// cleared. With only the older key opensEditorAfterCapture set to false, the menu for after a
// capture shows that nothing opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValueShownTest,
    ::testing::Values(
        StoredMenuCase{"delayOutsideTheChoices", Pane::capture, [](Defaults& d) { d.setInteger("captureDelay", 7); },
                       "captureDelay", "5 seconds"},
        StoredMenuCase{"olderOnlySaveKey", Pane::capture,
                       [](Defaults& d) { d.setBool("opensEditorAfterCapture", false); }, "afterCapture",
                       "Only save, show nothing"},
        StoredMenuCase{"nothingStoredOpensTheEditor", Pane::capture, [](Defaults&) {}, "afterCapture",
                       "Open the editor"},
        StoredMenuCase{"frameRate24", Pane::recording, [](Defaults& d) { d.setInteger("videoFrameRate", 24); },
                       "videoFrameRate", "30 fps"},
        StoredMenuCase{"frameRate60", Pane::recording, [](Defaults& d) { d.setInteger("videoFrameRate", 60); },
                       "videoFrameRate", "60 fps"},
        StoredMenuCase{"wheelStep20", Pane::editor, [](Defaults& d) { d.setInteger("editorWheelStep", 20); },
                       "editorWheelStep", "10%"},
        StoredMenuCase{"fade7", Pane::recording, [](Defaults& d) { d.setInteger("screenDrawFade", 7); },
                       "screenDrawFade", "Go after 5 seconds"},
        StoredMenuCase{"fade0", Pane::recording, [](Defaults& d) { d.setInteger("screenDrawFade", 0); },
                       "screenDrawFade", "Stay until cleared"},
        StoredMenuCase{"wheelZoomOption", Pane::editor, [](Defaults& d) { d.setString("editorWheelZoom", "option"); },
                       "editorWheelZoom", "Alt + wheel"}),
    VorellTest::CaseName());

TEST(SettingsPanesTest, MenusListTheirEntriesInOrderWithNumbersUntranslated) {
  PanesFixture english;
  english.controller->openOnPane(Pane::recording);
  const QStringList marks = entries(english.menu("screenDrawFade"));
  // Changes the language without storing it or making the window anew. Showing a pane after this
  // builds it in German, while the entries read before are copies and stay English.
  setAppInterfaceLanguage(InterfaceLanguage::german);
  english.controller->showSettingsPane(Pane::recording);
  const QStringList germanRates = entries(english.menu("videoFrameRate"));
  english.controller->showSettingsPane(Pane::editor);
  const QStringList germanSteps = entries(english.menu("editorWheelStep"));
  english.controller->showSettingsPane(Pane::capture);
  const QStringList germanThen = entries(english.menu("afterCapture"));
  const QStringList germanDelays = entries(english.menu("captureDelay"));
  english.controller->showSettingsPane(Pane::general);
  const QStringList germanLanguages = entries(english.menu("interfaceLanguage"));

  EXPECT_EQ(marks,
            (QStringList{"Go after 3 seconds", "Go after 5 seconds", "Go after 10 seconds", "Stay until cleared"}));
  // The units fps and % stay as they are in German, while the seconds of the delays are
  // translated. The languages are listed under their own names, whatever language the window is
  // in.
  EXPECT_EQ(germanRates, (QStringList{"15 fps", "30 fps", "60 fps"}));
  EXPECT_EQ(germanSteps, (QStringList{"5%", "10%", "15%", "25%"}));
  EXPECT_EQ(germanThen, (QStringList{"Editor öffnen", "Nur sichern, nichts zeigen", "An Ort und Stelle markieren"}));
  EXPECT_EQ(germanDelays, (QStringList{"3 Sekunden", "5 Sekunden", "10 Sekunden"}));
  EXPECT_EQ(germanLanguages,
            (QStringList{"繁體中文", "简体中文", "English", "日本語", "한국어", "Deutsch", "Français", "Español"}));
}

// --- Every control writes its key and nothing else --------------------------------------------

enum class Followed { none, settingsChanged, hotkeys };

// One control and what a press on it must leave behind. A null entry marks a switch; with an
// entry, the control is a menu.
struct ControlCase {
  const char* name;
  Pane pane;
  const char* control;
  // A switch is flipped; a menu is set to this entry.
  const char* entry;
  const char* key;
  // Gets a store to read from. Switch rows ask it for the setting through the getter, while menu
  // rows ignore it and give a fixed value.
  std::function<DefaultsValue(const SettingsStore&)> expected;
  // The one callback that must run, and once only. With none, both counters have to stay at 0.
  Followed callback;
  friend void PrintTo(const ControlCase& row, std::ostream* out) { *out << row.name; }
};

// One word serves as the name of the case, the control and the settings key. The getter is passed
// apart, since its name can differ from the key.
ControlCase switchCase(const char* name, Pane pane, bool (SettingsStore::*getter)() const) {
  // Flipped from its default, which is what a fresh store reads.
  return {name,
          pane,
          name,
          nullptr,
          name,
          [getter](const SettingsStore& settings) { return DefaultsValue((settings.*getter)()); },
          Followed::settingsChanged};
}

// The expected value is given outright, as what a menu stores need not be the words it shows. Most
// menus here run neither callback, so that is the default.
ControlCase menuCase(const char* name, Pane pane, const char* entry, DefaultsValue value,
                     Followed callback = Followed::none) {
  return {name, pane, name, entry, name, [value](const SettingsStore&) { return value; }, callback};
}

class ControlWritesTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlWritesTest, WritesItsKeyAtOnceAndNothingElse) {
  const ControlCase& row = GetParam();
  PanesFixture fixture;
  fixture.controller->openOnPane(row.pane);
  // Taken after the pane has opened, so that anything written by the opening does not count as
  // written by the control.
  DefaultsDictionary before = fixture.stored();
  const bool wasOn = row.entry ? false : fixture.settingSwitch(row.control)->isChecked();

  if (row.entry) {
    chooseEntry(fixture.menu(row.control), QString::fromUtf8(row.entry));
  } else {
    ASSERT_NE(fixture.settingSwitch(row.control), nullptr);
    fixture.settingSwitch(row.control)->click();
  }

  // Read straight after the press, with no turn of the event loop between them, so a write put off
  // until later would fail here.
  DefaultsDictionary after = fixture.stored();
  ASSERT_TRUE(after.contains(row.key));
  if (!row.entry) {
    // A second store over the same folder reads the setting through its getter, which shows that
    // the key in the file is the one the getter uses. The next check compares the file with the
    // opposite of what the switch showed before the press.
    const SettingsStore second(std::make_shared<Defaults>(fixture.delegate.folder.path(), "app.vorell.Vorell"));
    EXPECT_EQ(after.at(row.key), row.expected(second));
    EXPECT_EQ(after.at(row.key), DefaultsValue(!wasOn));
  } else {
    EXPECT_EQ(after.at(row.key), row.expected(fixture.delegate.settings));
  }
  // With its own key taken out of both sides, what is left must be equal. A control that also
  // writes, changes or removes another key fails here.
  before.erase(row.key);
  after.erase(row.key);
  EXPECT_EQ(after, before);
  EXPECT_EQ(fixture.settingsChanges, row.callback == Followed::settingsChanged ? 1 : 0);
  EXPECT_EQ(fixture.hotkeysApplied, row.callback == Followed::hotkeys ? 1 : 0);
}

// In the last row the key and the getter have different names: downsamplesRetinaVideo is the key
// in the file, and the store reads it through downsamplesHiDpiVideo.
INSTANTIATE_TEST_SUITE_P(
    Switches, ControlWritesTest,
    ::testing::Values(switchCase("showsLauncher", Pane::general, &SettingsStore::showsLauncher),
                      switchCase("launcherShowsLabels", Pane::general, &SettingsStore::launcherShowsLabels),
                      switchCase("autoCopyToClipboard", Pane::capture, &SettingsStore::autoCopyToClipboard),
                      switchCase("playsSounds", Pane::capture, &SettingsStore::playsSounds),
                      switchCase("detectsWindowParts", Pane::capture, &SettingsStore::detectsWindowParts),
                      switchCase("showsMagnifier", Pane::capture, &SettingsStore::showsMagnifier),
                      switchCase("capturesOwnWindows", Pane::capture, &SettingsStore::capturesOwnWindows),
                      switchCase("editorShrinksToFit", Pane::editor, &SettingsStore::editorShrinksToFit),
                      switchCase("showsCursorInVideo", Pane::recording, &SettingsStore::showsCursorInVideo),
                      switchCase("recordsSystemAudio", Pane::recording, &SettingsStore::recordsSystemAudio),
                      switchCase("recordsMicrophone", Pane::recording, &SettingsStore::recordsMicrophone),
                      switchCase("showsVideoCountdown", Pane::recording, &SettingsStore::showsVideoCountdown),
                      switchCase("downsamplesRetinaVideo", Pane::recording, &SettingsStore::downsamplesHiDpiVideo)),
    VorellTest::CaseName());

// The stored words are not the shown ones: "Tray only" is kept as menuBarOnly, "Ctrl + wheel" as
// command and "Stay until cleared" as the number 0. The capture delay is the one menu here that
// must run the hotkey callback.
INSTANTIATE_TEST_SUITE_P(
    Menus, ControlWritesTest,
    ::testing::Values(
        menuCase("barOnOpening", Pane::general, "Tray only", DefaultsValue(std::string("menuBarOnly"))),
        menuCase("afterCapture", Pane::capture, "Mark up in place", DefaultsValue(std::string("markUp"))),
        menuCase("captureDelay", Pane::capture, "10 seconds", DefaultsValue(std::int64_t{10}), Followed::hotkeys),
        menuCase("editorWheelZoom", Pane::editor, "Ctrl + wheel", DefaultsValue(std::string("command"))),
        menuCase("editorWheelStep", Pane::editor, "25%", DefaultsValue(std::int64_t{25})),
        menuCase("videoFrameRate", Pane::recording, "60 fps", DefaultsValue(std::int64_t{60})),
        menuCase("afterRecording", Pane::recording, "Only save, show nothing", DefaultsValue(std::string("nothing"))),
        menuCase("screenDrawFade", Pane::recording, "Stay until cleared", DefaultsValue(std::int64_t{0}))),
    VorellTest::CaseName());

// --- The General pane ------------------------------------------------------------------------

TEST(GeneralPaneTest, TheProductSectionHasFiveRowsAndTheBarExplanationNamesTheShortcutNow) {
  PanesFixture fixture;
  // Set before the pane opens, so the explanation has to take the shortcut from the settings and
  // cannot pass with a fixed text.
  const KeyCombo chosen{40, KeyCombo::Modifiers{KeyCombo::Modifiers::ctrl, KeyCombo::Modifiers::shift}};
  fixture.delegate.settings.setShortcut(chosen, ShortcutAction::toggleLauncher);

  // With no pane named, a new controller opens on General. The tests below that need General rely
  // on this too.
  fixture.controller->openOnPane(std::nullopt);

  auto* product = fixture.find<QWidget>(QStringLiteral("vorell.settings.section.product"));
  ASSERT_NE(product, nullptr);
  // The pattern is tied to the start of the name, so only the rows are counted and not the menus
  // and switches inside them, whose names begin differently.
  EXPECT_EQ(product->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^vorell\\.settings\\.row\\."))).size(),
            5);
  EXPECT_EQ(fixture.controller->paneView()->findChild<QWidget*>(QStringLiteral("vorell.settings.section.privacy")),
            nullptr);
  const auto* info = fixture.row("showsLauncher")->findChild<InfoButton*>();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->explanation().contains(QString::fromStdString(chosen.displayText())))
      << info->explanation().toStdString();
  EXPECT_TRUE(info->explanation().contains(QStringLiteral("tray icon")));
}

TEST(GeneralPaneTest, TheLanguageSetRebuildsNothingAndAnotherRebuildsOnTheSamePaneAndCorner) {
  PanesFixture fixture;
  fixture.controller->openOnPane(std::nullopt);
  // Moved to a chosen place, so that a new window opening at its usual one would not match the
  // corner by chance. The refreshes let the move settle before the corner is read.
  fixture.controller->window()->move(120, 80);
  runPaneRefreshes();
  const QPoint corner = fixture.controller->window()->frameGeometry().topLeft();
  // Kept only to compare the pointers later. The window behind it is replaced further down and
  // must not be used through this name.
  const QMainWindow* first = fixture.controller->window();
  const DefaultsDictionary before = fixture.stored();

  chooseEntry(fixture.menu("interfaceLanguage"), QStringLiteral("English"));
  runPaneRefreshes();
  const DefaultsDictionary afterSame = fixture.stored();
  const int changesAfterSame = fixture.interfaceChanges;
  chooseEntry(fixture.menu("interfaceLanguage"), QStringLiteral("Deutsch"));
  // Read before the event loop turns. The choice is in the settings at once, but the rebuild has
  // to wait: it replaces the window that holds the very menu whose signal is still being handled.
  // The count is therefore 0 here and 1 after the refreshes.
  const int changesAtOnce = fixture.interfaceChanges;
  const auto storedAtOnce = fixture.delegate.settings.interfaceLanguage();
  runPaneRefreshes();

  EXPECT_EQ(afterSame, before);
  EXPECT_EQ(changesAfterSame, 0);
  EXPECT_EQ(changesAtOnce, 0);
  EXPECT_EQ(storedAtOnce, InterfaceLanguage::german);
  EXPECT_EQ(fixture.interfaceChanges, 1);
  EXPECT_NE(fixture.controller->window(), first);
  EXPECT_EQ(fixture.controller->pane(), Pane::general);
  EXPECT_EQ(fixture.controller->window()->frameGeometry().topLeft(), corner);
  EXPECT_EQ(fixture.controller->window()->windowTitle(),
            phrase(u"Vorell 設定", u"Vorell Settings", InterfaceLanguage::german));
  EXPECT_EQ(fixture.menu("interfaceLanguage")->currentText(), QStringLiteral("Deutsch"));
}

struct LoginCase {
  const char* name;
  // Makes the autostart place under the config folder refuse the entry.
  std::function<void(const std::filesystem::path& config)> spoil;
  friend void PrintTo(const LoginCase& row, std::ostream* out) { *out << row.name; }
};

class LoginSwitchTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginSwitchTest, ARefusedEntryShowsTheReasonAndTheSwitchAsTheFileIs) {
  PanesFixture fixture;
  VorellTest::TemporaryFolder config;
  // Sends the autostart entry to a folder of the test's own, so the login entries of whoever runs
  // the tests are left alone. It is set before the pane opens, because the switch takes its first
  // state then.
  ScopedVariable home("XDG_CONFIG_HOME", config.path().string());
  GetParam().spoil(config.path());
  fixture.controller->openOnPane(std::nullopt);
  SettingSwitch* login = fixture.settingSwitch("opensAtLogin");
  ASSERT_NE(login, nullptr);
  const bool offAtFirst = !login->isChecked();

  login->click();

  EXPECT_TRUE(offAtFirst);
  // The press itself turns the switch on, so finding it off shows that it was set back to what the
  // file says.
  EXPECT_FALSE(login->isChecked());
  EXPECT_FALSE(opensAtLogin());
  const auto& notice = NoticeCenter::shared().lastNoticeText();
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->startsWith(QStringLiteral("Starting at login could not be changed: "))) << notice->toStdString();
  // The notice must be longer than its fixed beginning, so a refusal without any reason fails. The
  // words of the reason are left open.
  EXPECT_GT(notice->size(), QStringLiteral("Starting at login could not be changed: ").size());
  EXPECT_EQ(fixture.settingsChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginSwitchTest,
    ::testing::Values(LoginCase{"aFileWhereTheFolderGoes",
                                [](const auto& config) { std::ofstream(config / "autostart") << "not a folder"; }},
                      LoginCase{"aFolderWhereTheEntryGoes",
                                [](const auto& config) {
                                  // A folder stands under the entry's own file name, and the
                                  // folder inside it keeps it from being removed as an empty one.
                                  // In the case above, a plain file stands where the autostart
                                  // folder has to be made.
                                  std::filesystem::create_directories(
                                      config / "autostart" / (Product::bundleIdentifier() + ".desktop") / "inside");
                                }}),
    VorellTest::CaseName());

TEST(GeneralPaneTest, TheLoginSwitchStartsAndStopsOpeningAtLogin) {
  PanesFixture fixture;
  VorellTest::TemporaryFolder config;
  ScopedVariable home("XDG_CONFIG_HOME", config.path().string());
  fixture.controller->openOnPane(std::nullopt);

  fixture.settingSwitch("opensAtLogin")->click();
  const bool onAfterFirst = opensAtLogin();
  // Shows the pane again so that the switch is built anew from the entry on disk, and does not
  // merely keep the state of the press.
  fixture.controller->showSettingsPane(Pane::general);
  const bool shownOn = fixture.settingSwitch("opensAtLogin")->isChecked();
  fixture.settingSwitch("opensAtLogin")->click();

  EXPECT_TRUE(onAfterFirst);
  EXPECT_TRUE(shownOn);
  EXPECT_FALSE(opensAtLogin());
  // Opening at login is kept in the autostart entry alone. A copy in the settings could disagree
  // with it once the entry is changed from outside.
  EXPECT_FALSE(fixture.stored().contains("opensAtLogin"));
}

TEST(GeneralPaneTest, AChangedPermissionRebuildsGeneralWhenTheWindowComesBackOnly) {
  PanesFixture fixture;
  // Held by pointer so that this state can be dropped in the middle of the test, before the
  // opposite one is set.
  auto refused = std::make_unique<PermissionStateOverride>(Permission::accessibility, Permission::State::refused);
  fixture.controller->openOnPane(std::nullopt);
  const QWidget* refusedView = fixture.controller->paneView();
  QEvent activate(QEvent::WindowActivate);
  // The event is sent by hand, as if the window had come back to the front. The permissions are
  // still the same, so the view must be the same object as before.
  QCoreApplication::sendEvent(fixture.controller->window(), &activate);
  const QWidget* unchanged = fixture.controller->paneView();

  refused.reset();
  PermissionStateOverride allowed(Permission::accessibility, Permission::State::allowed);
  // The state has changed since the pane was built, so the same event now has to give a new view.
  QCoreApplication::sendEvent(fixture.controller->window(), &activate);
  const QWidget* rebuilt = fixture.controller->paneView();
  const auto* row = fixture.find<QWidget>(QStringLiteral("permission.accessibility"));
  fixture.controller->showSettingsPane(Pane::capture);
  const QWidget* capture = fixture.controller->paneView();
  PermissionStateOverride refusedAgain(Permission::accessibility, Permission::State::refused);
  // Another pane is in front, so the changed permission must rebuild nothing. The states kept by
  // the controller also stay as last shown, which is why the one for accessibility is still
  // allowed at the end.
  QCoreApplication::sendEvent(fixture.controller->window(), &activate);

  EXPECT_EQ(unchanged, refusedView);
  EXPECT_NE(rebuilt, refusedView);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->property("state").toString(), QStringLiteral("allowed"));
  EXPECT_EQ(fixture.controller->paneView(), capture);
  EXPECT_EQ(fixture.controller->shownPermissions.at(1), Permission::State::allowed);
}

// This desktop switches accessibility on right at the press, so no visit to the system settings
// makes the window come back and read the states again: the row follows at once.
TEST(GeneralPaneTest, AnAskAnsweredAtOnceShowsTheNewStateInTheWindowStillInFront) {
  PanesFixture fixture;
  // An optional, because emplace drops the old state before it sets the new one, so the two do not
  // overlap.
  std::optional<PermissionStateOverride> state(std::in_place, Permission::accessibility, Permission::State::refused);
  fixture.controller->openOnPane(std::nullopt);
  // In front already, so that its coming forward reads nothing after the press.
  ASSERT_TRUE(VorellTest::eventually([&] { return fixture.controller->window()->isActiveWindow(); }));
  runPaneRefreshes();
  auto* ask = fixture.find<SymbolButton>(QStringLiteral("permission.accessibility.ask"));
  ASSERT_NE(ask, nullptr);

  // Starts before the press, since the wait at the end looks in these log entries for the end of
  // the ask.
  VorellTest::LogWatch logged;
  // The state is still refused at the press and changes right after it. No activation is sent, so
  // the row can only follow through the ask itself.
  ask->click();
  state.emplace(Permission::accessibility, Permission::State::allowed);
  const bool followed = VorellTest::eventually([&] {
    const auto* row = fixture.find<QWidget>(QStringLiteral("permission.accessibility"));
    return row && row->property("state").toString() == QStringLiteral("allowed");
  });
  const std::vector<Permission::State> shown = fixture.controller->shownPermissions;
  // The ask's later look for a question of the system's ends here, not in the next test.
  const bool askEnded = VorellTest::askHasEnded(logged);

  EXPECT_TRUE(followed) << "the row still asks for what is allowed";
  EXPECT_EQ(shown.at(1), Permission::State::allowed);
  EXPECT_TRUE(askEnded);
}

// --- The captures folder ---------------------------------------------------------------------

TEST(CapturesFolderTest, TildePathAbbreviatesOnlyTheHomeFolderAtTheStart) {
  const std::filesystem::path home = QDir::homePath().toStdString();

  EXPECT_EQ(tildePath(home / "Pictures" / "Vorell"), QStringLiteral("~/Pictures/Vorell"));
  EXPECT_EQ(tildePath(home), QStringLiteral("~"));
  // The home folder is matched by whole names and not by its letters. With a home of /home/u, the
  // folder /home/u2/Shots begins with the same text but lies outside it and stays whole. In the
  // next check the same names come after /srv, so they are no home folder either.
  EXPECT_EQ(tildePath(home.string() + "2/Shots"), QString::fromStdString(home.string() + "2/Shots"));
  EXPECT_EQ(tildePath("/srv" / home.relative_path()), QString::fromStdString(("/srv" / home.relative_path()).string()));
}

struct ChosenCase {
  const char* name;
  // Gets the default folder at run time, since that depends on the machine, and gives the folder
  // to be chosen.
  std::function<std::filesystem::path(const std::filesystem::path& defaultFolder)> chosen;
  // Whether the key must be in the file afterwards. The button for restoring the default follows
  // the same answer.
  bool stored;
  friend void PrintTo(const ChosenCase& row, std::ostream* out) { *out << row.name; }
};

class ChosenFolderTest : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(ChosenFolderTest, TheDefaultHoweverWrittenRemovesTheKeyAndOnlyAStoredOneHasRestore) {
  const ChosenCase& row = GetParam();
  PanesFixture fixture;
  fixture.controller->openOnPane(std::nullopt);
  const bool restoreAtFirst = fixture.folderButton("restore") != nullptr;
  const std::filesystem::path chosen = row.chosen(CaptureStore::defaultFolder());

  // Goes in behind the folder chooser, with the path that a chooser would have handed over.
  takeChosenFolder(*fixture.controller, chosen);
  runPaneRefreshes();

  // The fixture's settings name a folder of their own from the start.
  EXPECT_TRUE(restoreAtFirst);
  // Choosing the default is kept as the absence of the key and not as a path, even where a folder
  // was stored before. It still counts as one change of the settings.
  EXPECT_EQ(fixture.stored().contains("capturesFolder"), row.stored);
  EXPECT_EQ(fixture.folderButton("restore") != nullptr, row.stored);
  EXPECT_EQ(fixture.settingsChanges, 1);
  const auto* path = fixture.find<ElidedLabel>(QStringLiteral("vorell.settings.folder.path"));
  ASSERT_NE(path, nullptr);
  const std::filesystem::path shown = row.stored ? chosen : CaptureStore::defaultFolder();
  EXPECT_EQ(path->accessibleDescription().toStdString(), shown.string());
  EXPECT_EQ(path->text(), tildePath(shown));
}

// The first three paths name the same folder: going into x and out again, a single dot and a slash
// at the end change nothing. The last two have the default's parent or the default itself in their
// path, and must still be stored as folders of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenFolderTest,
    ::testing::Values(
        ChosenCase{"theDefault", [](const auto& folder) { return folder; }, false},
        ChosenCase{"theDefaultThroughDots",
                   [](const auto& folder) { return folder.parent_path() / "." / folder.filename() / "x" / ".."; },
                   false},
        ChosenCase{"theDefaultWithASlash", [](const auto& folder) { return folder / ""; }, false},
        ChosenCase{"aFolderBesideIt", [](const auto& folder) { return folder.parent_path() / "Shots"; }, true},
        ChosenCase{"aFolderInsideIt", [](const auto& folder) { return folder / "More"; }, true}),
    VorellTest::CaseName());

struct RefusedFolderCase {
  const char* name;
  std::function<std::filesystem::path(const std::filesystem::path& scratch)> chosen;
  // The part of the notice after the colon. The whole notice is compared, so these words must
  // match exactly.
  std::string reason;
  friend void PrintTo(const RefusedFolderCase& row, std::ostream* out) { *out << row.name; }
};

class RefusedFolderTest : public ::testing::TestWithParam<RefusedFolderCase> {};

TEST_P(RefusedFolderTest, AFolderThatCannotKeepCapturesIsRefusedWithItsReason) {
  PanesFixture fixture;
  VorellTest::TemporaryFolder scratch;
  VorellTest::writeFile(scratch / "file", "x");
  fixture.controller->openOnPane(std::nullopt);
  // The fixture already names a folder, so comparing the whole file also shows that a refused
  // choice leaves the earlier folder in place.
  const DefaultsDictionary before = fixture.stored();
  const std::filesystem::path chosen = GetParam().chosen(scratch.path());

  takeChosenFolder(*fixture.controller, chosen);
  runPaneRefreshes();

  EXPECT_EQ(fixture.stored(), before);
  EXPECT_EQ(fixture.settingsChanges, 0);
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(),
            QString::fromStdString("Captures cannot be kept in " + chosen.string() + ": " + GetParam().reason));
}

// A path below a file is refused in the same words as the file itself. The last reason depends on
// who runs the tests: an ordinary user is stopped by the permissions, while root gets past them
// and fails when the folder is to be made.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFolderTest,
    ::testing::Values(
        RefusedFolderCase{"aFile", [](const auto& scratch) { return scratch / "file"; }, "It is not a folder"},
        RefusedFolderCase{"aFolderUnderAFile", [](const auto& scratch) { return scratch / "file" / "shots"; },
                          "It is not a folder"},
        // Root may write there by the permission bits, yet nothing can be made.
        RefusedFolderCase{"aProcessFolderOfTheKernel", [](const auto&) { return std::filesystem::path("/proc/1"); },
                          ::geteuid() == 0 ? "There is no such file or folder" : "Permission denied"}),
    VorellTest::CaseName());

TEST(CapturesFolderTest, RestoreShowsExactlyWhenAFolderIsStoredEvenTheDefaultOne) {
  PanesFixture fixture;
  // The setter writes the key even for the default folder, unlike a choice made in the window,
  // which removes it. The button must go by the key being there and not by comparing the paths.
  fixture.delegate.settings.setCapturesFolder(CaptureStore::defaultFolder());
  fixture.controller->openOnPane(std::nullopt);
  SymbolButton* restore = fixture.folderButton("restore");
  ASSERT_NE(restore, nullptr);
  // Read before the press, because the refreshed section no longer has this button.
  const QString tip = restore->accessibleDescription();

  restore->click();
  runPaneRefreshes();

  EXPECT_EQ(tip, QStringLiteral("Restore the default: ") + tildePath(CaptureStore::defaultFolder()));
  EXPECT_FALSE(fixture.stored().contains("capturesFolder"));
  EXPECT_EQ(fixture.folderButton("restore"), nullptr);
  EXPECT_NE(fixture.folderButton("change"), nullptr);
  EXPECT_NE(fixture.folderButton("show"), nullptr);
}

TEST(CapturesFolderTest, ALongPathIsCutInTheMiddleAndWholeInTheTip) {
  PanesFixture fixture;
  // One name of 160 letters is too long for the row. The folder is not made, as the pane only has
  // to show its path.
  const std::filesystem::path deep = fixture.delegate.folder.path() / std::string(160, 'd') / "the end";
  fixture.delegate.settings.setCapturesFolder(deep);

  fixture.controller->openOnPane(std::nullopt);
  runPaneRefreshes();

  const auto* path = fixture.find<ElidedLabel>(QStringLiteral("vorell.settings.folder.path"));
  ASSERT_NE(path, nullptr);
  const QString shown = path->shownText();
  // The long path must not push the window wider than the width the controller sets.
  EXPECT_EQ(fixture.controller->window()->width(), fixture.controller->width());
  // U+2026 is the ellipsis that stands for the cut. Finding both the first four characters and the
  // last folder's name around it shows that the cut is in the middle.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("the end"))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(tildePath(deep).left(4))) << shown.toStdString();
  EXPECT_EQ(path->accessibleDescription().toStdString(), deep.string());
}

// Answers the folder chooser once it is on screen.
class FolderPanelAnswer : public QObject {
public:
  // Listens to the whole application, because the panel does not exist yet when the answer is
  // prepared. It must be made before the press that opens the panel, and it has to live until the
  // panel is closed.
  explicit FolderPanelAnswer(std::function<void(QFileDialog&)> answer) : answer_(std::move(answer)) {
    qApp->installEventFilter(this);
  }
  ~FolderPanelAnswer() override { qApp->removeEventFilter(this); }
  int timesShown = 0;
  QString acceptText;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The panel is known by its object name, so other widgets that are shown meanwhile are passed
    // by.
    if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("vorell.settings.folderPanel")) {
      if (auto* panel = qobject_cast<QFileDialog*>(watched)) {
        ++timesShown;
        // Read while the panel is alive, since the test looks at the words only after it has
        // closed.
        acceptText = panel->labelText(QFileDialog::Accept);
        // The answer runs in a later turn, when the panel may already be gone. The timer is tied
        // to the panel, and the guard is asked once more before it is used.
        QPointer<QFileDialog> guard(panel);
        // Once the panel's own loop runs.
        QTimer::singleShot(0, panel, [this, guard] {
          if (guard) answer_(*guard);
        });
      }
    }
    // The event is only watched and goes on to the panel as usual.
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void(QFileDialog&)> answer_;
};

TEST(CapturesFolderTest, ChangeOpensOneChooserAndItsFolderIsStored) {
  PanesFixture fixture;
  VorellTest::TemporaryFolder shots;
  fixture.controller->openOnPane(std::nullopt);
  FolderPanelAnswer answer([&](QFileDialog& panel) {
    panel.setDirectory(QString::fromStdString(shots.path().string()));
    // The user presses the confirm button, by its words.
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
      if (button->text() == QStringLiteral("Use This Folder") && button->isVisible()) {
        button->click();
        return;
      }
    }
    // Reached when no visible button has the expected words. Closing the panel ends the wait
    // below, so the test fails on its checks and does not hang.
    panel.reject();
  });
  const auto beeps = systemBeepCount();

  fixture.folderButton("change")->click();
  // Pressed again while the first request is still under way. It must give one beep and open no
  // second panel.
  fixture.folderButton("change")->click();
  // Read before the event loop turns, so the beep has to come from the press itself and not from
  // anything the panel does later.
  const auto beepsBeforeTurn = systemBeepCount();
  while (modalInProgress()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  runPaneRefreshes();

  EXPECT_EQ(beepsBeforeTurn, beeps + 1);
  EXPECT_EQ(answer.timesShown, 1);
  EXPECT_EQ(answer.acceptText, QStringLiteral("Use This Folder"));
  EXPECT_EQ(fixture.delegate.settings.capturesFolder(), shots.path());
  EXPECT_NE(fixture.folderButton("restore"), nullptr);
}

TEST(CapturesFolderTest, ACancelledChooserChangesNothing) {
  PanesFixture fixture;
  fixture.controller->openOnPane(std::nullopt);
  const DefaultsDictionary before = fixture.stored();
  // Rejecting the panel stands for the user's Cancel. Neither the file nor the callback count may
  // change after it.
  FolderPanelAnswer answer([](QFileDialog& panel) { panel.reject(); });

  fixture.folderButton("change")->click();
  while (modalInProgress()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  EXPECT_EQ(answer.timesShown, 1);
  EXPECT_EQ(fixture.stored(), before);
  EXPECT_EQ(fixture.settingsChanges, 0);
}

TEST(CapturesFolderTest, ShowMakesTheFolderWithItsParentsAndOpensIt) {
  PanesFixture fixture;
  // Two levels are missing, so the folder's parent has to be made as well.
  const std::filesystem::path folder = fixture.delegate.folder.path() / "not" / "yet";
  fixture.delegate.settings.setCapturesFolder(folder);
  // No file manager owns this bus name, so the desktop's handler of folders is asked.
  VorellPlatform::FileManager::setServiceName(
      QStringLiteral("org.vorell.Test.NoFileManager.panes%1").arg(QCoreApplication::applicationPid()));
  VorellTest::UrlOpenings handler;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");
  fixture.controller->openOnPane(std::nullopt);

  fixture.folderButton("show")->click();
  // Looked at before any event is handled: the folder must be there when the press returns, ahead
  // of the request to open it.
  const bool madeAtOnce = std::filesystem::is_directory(folder);
  // The opening comes through the event loop, so the loop is turned until the handler has seen an
  // address. The limit of 3000 turns keeps a lost request from hanging the test.
  for (int turn = 0; turn < 3000 && handler.opened.empty(); ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }

  // Both are put back before the checks, because a failed assertion leaves the test at once. The
  // address handler would then still point to an object that is gone, and later tests would keep
  // the made-up bus name.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  VorellPlatform::FileManager::setServiceName(QStringLiteral("org.freedesktop.FileManager1"));
  EXPECT_TRUE(madeAtOnce);
  ASSERT_EQ(handler.opened.size(), 1u);
  EXPECT_EQ(handler.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace
