/*
 * Builds the application's menu bar over a settings store in a temporary folder and compares what
 * it draws with tables written out in the tests. Small helpers turn menu actions into strings, so
 * a whole menu is compared, order included, in one expectation. The interface language and the
 * stored shortcuts are put in place before a bar is built, and the fixture sets the language back
 * to English because it is shared by the whole process. The later tests turn to open windows:
 * those that receive a bar, those that receive just the keys, and a window that loses its keys on
 * moving into another.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Shell/WindowMenuKeys.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// An item as the menu shows it: "title | keys", the keys being what the menu draws after the
// title; "---" for a separator.
std::string shownRow(const QAction* action) {
  // Separators are told apart first: their text is empty, and the lines below would turn it into "
  // | ".
  if (action->isSeparator()) return "---";
  // In a menu item's text Qt draws what follows a tab in the shortcut column. An item without keys
  // splits into a single part, where value(1) gives an empty string while at(1) would be out of
  // range, so "Show All" comes out as "Show All | ".
  const QStringList parts = action->text().split(QLatin1Char('\t'));
  return (parts.front() + QStringLiteral(" | ") + parts.value(1)).toStdString();
}

std::vector<std::string> rowsOf(const QMenu* menu) {
  std::vector<std::string> rows;
  // actions() lists the items in the order they are drawn, so comparing two of these vectors
  // checks the order as well as the words.
  for (const QAction* action : menu->actions()) rows.push_back(shownRow(action));
  return rows;
}

std::vector<std::string> titlesOf(const QMenuBar& bar) {
  std::vector<std::string> titles;
  for (const QAction* top : bar.actions()) titles.push_back(top->text().toStdString());
  return titles;
}

// Looks through everything below the bar by object name: "edit" searches for "MainMenu.edit". An
// unknown name gives null, and the callers use the result straight away, so pass a name the bar
// really has.
QMenu* menuNamed(const QMenuBar& bar, const char* name) {
  return bar.findChild<QMenu*>(QStringLiteral("MainMenu.") + QLatin1String(name));
}

class MainMenuTest : public ::testing::Test {
protected:
  // Without this a language case would leave its language on for whichever test runs next in the
  // same process.
  void TearDown() override { setAppInterfaceLanguage(InterfaceLanguage::english); }
  // Must stay above settings: members are built in this order, settings takes its path from the
  // folder, and it is destroyed before the folder goes.
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
};

// Every item with its keys, as the menu draws them and as they act: the keys read in the words and
// order of every other text, and each drawn combination is the one the item answers to.
TEST_F(MainMenuTest, EnglishMenusShowEveryItemWithTheKeysItAnswersTo) {
  setAppInterfaceLanguage(InterfaceLanguage::english);

  // No callbacks are handed in, as the test reads the items and triggers none. The bar has no
  // parent window here, so the unique_ptr deletes it.
  std::unique_ptr<QMenuBar> bar(buildMainMenu(settings, {}));
  // The full-screen item is worded afresh each time its menu opens.
  emit menuNamed(*bar, "view")->aboutToShow();

  EXPECT_EQ(titlesOf(*bar), (std::vector<std::string>{"Vorell", "File", "Edit", "View", "Window"}));
  const std::vector<std::vector<std::string>> expected{
      {"About Vorell | ", "---", "Settings… | Ctrl+,", "---", "Hide Vorell | Ctrl+H", "Show All | ", "---",
       "Quit Vorell | Ctrl+Q"},
      {"Open… | Ctrl+O", "Library | Ctrl+Shift+L", "---", "Save As… | Ctrl+S", "Close Window | Ctrl+W"},
      {"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z", "---", "Cut | Ctrl+X", "Copy | Ctrl+C", "Paste | Ctrl+V",
       "Duplicate | Ctrl+D", "Delete | ", "Select All | Ctrl+A", "---", "Recognize Text | Ctrl+Shift+O"},
      {"Zoom In | Ctrl++", "Zoom Out | Ctrl+-", "---", "Actual Size | Ctrl+0", "Zoom to Fit | Ctrl+Shift+0", "---",
       "Previous Capture | Ctrl+[", "Next Capture | Ctrl+]", "---", "Enter Full Screen | Ctrl+Super+F"},
      {"Minimize | Ctrl+M", "Maximize | ", "---", "Bring All to Front | "}};
  // Stops the test on a different count, because the loop takes a menu from the bar for each
  // expected list and would run past the end of a shorter bar.
  ASSERT_EQ(bar->actions().size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const QMenu* menu = bar->actions().at(static_cast<qsizetype>(index))->menu();
    EXPECT_EQ(rowsOf(menu), expected[index]) << index;
    for (const QAction* action : menu->actions()) {
      // Everything after the first tab, or an empty string when there is none. Separators and
      // items without keys therefore compare empty with an empty shortcut and pass.
      const QString drawn = action->text().section(QLatin1Char('\t'), 1);
      // Qt's own words for the same keys, with Super as the desktop calls Meta.
      const QString acted = action->shortcut()
                                .toString(QKeySequence::PortableText)
                                .replace(QStringLiteral("Meta+Ctrl+"), QStringLiteral("Ctrl+Super+"));
      // PortableText does not depend on the locale and puts Meta first, so the full-screen item
      // arrives as "Meta+Ctrl+F" and is turned into "Ctrl+Super+F", the order the menu draws.
      // Shortcuts without Meta pass through the replacement unchanged.
      EXPECT_EQ(drawn, acted) << action->text().toStdString();
    }
  }
}

// One language with the texts expected in it. The about text is the bare title, to which the test
// adds the empty key part, while edit holds finished rows as shownRow gives them.
struct LanguageCase {
  const char* name;
  InterfaceLanguage language;
  std::vector<std::string> titles;
  std::string about;
  std::vector<std::string> edit;
  // GoogleTest finds this friend through the argument's type and prints the name in a failure, in
  // place of the raw bytes of the struct.
  friend void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.name; }
};

// Takes the fixture from one base and the parameter from the other. TestWithParam would not do as
// the second base, since it derives from ::testing::Test too and the class would then hold that
// base twice.
class MainMenuLanguageTest : public MainMenuTest, public ::testing::WithParamInterface<LanguageCase> {};

// The menu titles and the common commands in the words the Linux desktops use in each language.
TEST_P(MainMenuLanguageTest, TitlesAndEditItemsReadAsTheDesktopSaysThem) {
  const LanguageCase& row = GetParam();
  // Comes before the bar is built, so that items worded during building are already in this
  // language.
  setAppInterfaceLanguage(row.language);

  std::unique_ptr<QMenuBar> bar(buildMainMenu(settings, {}));

  EXPECT_EQ(titlesOf(*bar), row.titles);
  EXPECT_EQ(shownRow(menuNamed(*bar, "application")->actions().front()), row.about + " | ");
  // The whole menu is compared with its keys, which shows that the keys stay the same when the
  // words change.
  EXPECT_EQ(rowsOf(menuNamed(*bar, "edit")), row.edit);
}

// Joins the words of one language with the keys by position, since the keys do not depend on the
// language. The words must come in menu order with "---" where a separator stands. "Cut" is at
// index 3 and gives "Cut | Ctrl+X"; "Delete" is at index 7 and gives "Delete | ".
std::vector<std::string> editRows(std::initializer_list<const char*> words) {
  // Eleven slots, one for each row of the Edit menu. Slots 2 and 9 are fillers for the separators
  // and slot 7 is empty because that item has no keys. A twelfth word would read past the end, so
  // a new menu item needs a slot here too.
  const std::vector<const char*> keys{"Ctrl+Z", "Ctrl+Shift+Z", "", "Ctrl+X",      "Ctrl+C", "Ctrl+V", "Ctrl+D",
                                      "",       "Ctrl+A",       "", "Ctrl+Shift+O"};
  std::vector<std::string> rows;
  std::size_t index = 0;
  for (const char* word : words) {
    const std::string title(word);
    rows.push_back(title == "---" ? title : title + " | " + keys[index]);
    // Moves on for separators as well. If it did not, the word after the first "---" would take
    // the empty slot 2 and every later key would be shifted.
    ++index;
  }
  return rows;
}

// The expected words are literals, not lookups in the phrases, so a changed translation fails here
// until its row is changed too. The first title is the product's name in every row, while its
// place within the about text differs: last in English, first in Japanese and Korean.
INSTANTIATE_TEST_SUITE_P(
    Languages, MainMenuLanguageTest,
    ::testing::Values(LanguageCase{"traditionalChinese",
                                   InterfaceLanguage::traditionalChinese,
                                   {"Vorell", "檔案", "編輯", "檢視", "視窗"},
                                   "關於 Vorell",
                                   editRows({"復原", "重做", "---", "剪下", "複製", "貼上", "複製一份", "刪除", "全選",
                                             "---", "辨識文字"})},
                      LanguageCase{"simplifiedChinese",
                                   InterfaceLanguage::simplifiedChinese,
                                   {"Vorell", "文件", "编辑", "查看", "窗口"},
                                   "关于 Vorell",
                                   editRows({"撤销", "重做", "---", "剪切", "复制", "粘贴", "复制一份", "删除", "全选",
                                             "---", "识别文字"})},
                      LanguageCase{"english",
                                   InterfaceLanguage::english,
                                   {"Vorell", "File", "Edit", "View", "Window"},
                                   "About Vorell",
                                   editRows({"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Duplicate", "Delete",
                                             "Select All", "---", "Recognize Text"})},
                      LanguageCase{"japanese",
                                   InterfaceLanguage::japanese,
                                   {"Vorell", "ファイル", "編集", "表示", "ウィンドウ"},
                                   "Vorell について",
                                   editRows({"元に戻す", "やり直す", "---", "切り取り", "コピー", "貼り付け", "複製",
                                             "削除", "すべて選択", "---", "テキストを認識"})},
                      LanguageCase{"korean",
                                   InterfaceLanguage::korean,
                                   {"Vorell", "파일", "편집", "보기", "창"},
                                   "Vorell 정보",
                                   editRows({"실행 취소", "다시 실행", "---", "잘라내기", "복사", "붙여넣기", "복제",
                                             "삭제", "모두 선택", "---", "텍스트 인식"})},
                      LanguageCase{"german",
                                   InterfaceLanguage::german,
                                   {"Vorell", "Datei", "Bearbeiten", "Ansicht", "Fenster"},
                                   "Über Vorell",
                                   editRows({"Rückgängig", "Wiederholen", "---", "Ausschneiden", "Kopieren", "Einfügen",
                                             "Duplizieren", "Löschen", "Alles auswählen", "---", "Text erkennen"})},
                      LanguageCase{"french",
                                   InterfaceLanguage::french,
                                   {"Vorell", "Fichier", "Édition", "Affichage", "Fenêtre"},
                                   "À propos de Vorell",
                                   editRows({"Annuler", "Rétablir", "---", "Couper", "Copier", "Coller", "Dupliquer",
                                             "Supprimer", "Tout sélectionner", "---", "Reconnaître le texte"})},
                      LanguageCase{"spanish",
                                   InterfaceLanguage::spanish,
                                   {"Vorell", "Archivo", "Editar", "Ver", "Ventana"},
                                   "Acerca de Vorell",
                                   editRows({"Deshacer", "Rehacer", "---", "Cortar", "Copiar", "Pegar", "Duplicar",
                                             "Eliminar", "Seleccionar todo", "---", "Reconocer texto"})}),
    VorellTest::CaseName());

TEST(MainMenuShortcutTest, FollowsTheUsersCombinationAndDropsAKeyWithoutMenuCharacter) {
  // This test does not use the fixture above, so the language is held by a local object that lives
  // until the test ends.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  using Modifiers = KeyCombo::Modifiers;
  // Key code 0 is A; 10 has no menu character.
  settings.setShortcut(KeyCombo{0, Modifiers{Modifiers::alt, Modifiers::super}}, ShortcutAction::zoomIn);
  settings.setShortcut(KeyCombo{10, Modifiers{Modifiers::ctrl}}, ShortcutAction::zoomOut);

  // Built after both shortcuts are stored, so the combinations are there to be read while the
  // items are made.
  std::unique_ptr<QMenuBar> bar(buildMainMenu(settings, {}));

  const auto* zoomIn = bar->findChild<QAction*>(QStringLiteral("MainMenu.zoomIn"));
  const auto* zoomOut = bar->findChild<QAction*>(QStringLiteral("MainMenu.zoomOut"));
  ASSERT_NE(zoomIn, nullptr);
  ASSERT_NE(zoomOut, nullptr);
  // The same keys are written in two orders: Qt's text has Meta first, "Meta+Alt+A", and the drawn
  // text has Super after Alt, "Alt+Super+A".
  EXPECT_EQ(zoomIn->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Meta+Alt+A"));
  EXPECT_EQ(shownRow(zoomIn), "Zoom In | Alt+Super+A");
  EXPECT_TRUE(zoomOut->shortcut().isEmpty());
  // Compares the raw text because shownRow would give "Zoom Out | " both with and without a
  // trailing tab. The item must have no tab left at all.
  EXPECT_EQ(zoomOut->text(), QStringLiteral("Zoom Out"));
}

TEST(MainMenuInstallTest, EveryOrdinaryWindowGetsAFreshBarThatReachesTheApplication) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  // Both windows exist before the install, which is given no window and has to find them by
  // itself. They need not be shown for that.
  QMainWindow first;
  QMainWindow second;
  std::vector<std::string> reached;
  MainMenuActions actions;
  actions.requestQuit = [&] { reached.push_back("quit"); };
  actions.showSettings = [&] { reached.push_back("settings"); };

  installMainMenu(settings, actions);
  // Kept just as an address to compare with. It is not dereferenced after the second install,
  // which puts another bar in its place.
  QMenuBar* before = first.menuBar();
  installMainMenu(settings, actions);
  // trigger() runs the item as a click would. The two items are taken from different windows, so
  // one shared set of callbacks must be reached from both bars.
  first.menuBar()->findChild<QAction*>(QStringLiteral("MainMenu.requestQuit"))->trigger();
  second.menuBar()->findChild<QAction*>(QStringLiteral("MainMenu.showSettings"))->trigger();

  EXPECT_NE(first.menuBar(), before);
  // Exactly two entries, so each item ran its callback once although the menu was installed twice.
  EXPECT_EQ(reached, (std::vector<std::string>{"quit", "settings"}));
  // A second install that added to the old bar, not replacing it, would leave two View menus here.
  EXPECT_EQ(second.menuBar()->findChildren<QMenu*>(QStringLiteral("MainMenu.view")).size(), 1);
}

// Windows without a menu bar (the text and diagnostics windows) answer Ctrl+W and Ctrl+Q once
// shown; panels, dialogs, frameless and menu-bar windows are left alone.
TEST(WindowMenuKeysTest, OnlyOrdinaryWindowsWithoutAMenuBarGetTheKeysOnceShown) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  std::vector<std::string> reached;
  MainMenuActions actions;
  actions.requestQuit = [&] { reached.push_back("quit"); };
  int installs = 0;
  // Created before the windows are shown, so that it can notice them. The function refers to the
  // counter, settings and actions above, which are declared earlier and so outlive it.
  WindowMenuKeys keys([&](QWidget& window) {
    ++installs;
    installMenuKeys(&window, settings, actions);
  });
  // The tool and dialog window types contain the bit of Qt::Window, so testing that bit alone
  // would take them for ordinary windows. The full type has to be compared.
  QWidget ordinary(nullptr, Qt::Window);
  QWidget tool(nullptr, Qt::Tool);
  QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
  QDialog dialog;
  // No menu is installed on this window in the test, and it is still expected to be left alone.
  QMainWindow withBar;

  // The element type is spelled out because the addresses have three different pointer types, from
  // which no common type would be deduced.
  for (QWidget* window : std::initializer_list<QWidget*>{&ordinary, &tool, &frameless, &dialog, &withBar}) {
    window->show();
  }
  // Showing the window a second time must not install the keys again, which would double the
  // shortcuts and make them ambiguous. The count of one below checks it.
  ordinary.hide();
  ordinary.show();
  QAction* quit = nullptr;
  QAction* close = nullptr;
  for (QAction* action : ordinary.actions()) {
    if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+Q"))) quit = action;
    if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+W"))) close = action;
  }
  // Needed before quit is triggered. The close action is not triggered, so a plain expectation is
  // enough for it.
  ASSERT_NE(quit, nullptr);
  quit->trigger();

  EXPECT_EQ(installs, 1);
  EXPECT_NE(close, nullptr);
  EXPECT_EQ(reached, (std::vector<std::string>{"quit"}));
  EXPECT_TRUE(tool.actions().isEmpty());
  EXPECT_TRUE(frameless.actions().isEmpty());
  EXPECT_TRUE(dialog.actions().isEmpty());
  EXPECT_TRUE(withBar.actions().isEmpty());
}

// A window shown alone and then put inside a window with a menu bar leaves its keys behind: kept,
// Ctrl+O would be ambiguous there and open nothing.
TEST(WindowMenuKeysTest, AWindowPutInsideAnotherLeavesItsKeysBehind) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  MainMenuActions actions;
  WindowMenuKeys keys([&](QWidget& window) { installMenuKeys(&window, settings, actions); });
  QMainWindow host;
  installMainMenu(&host, settings, actions);
  // Starts without a parent and passes to the host in setCentralWidget, which then deletes it. No
  // assertion that could end the test stands before that point.
  auto* strip = new QWidget(nullptr, Qt::Window);

  strip->show();
  // Read while the window still stands alone. Without it the test would also pass if the window
  // had never been given keys.
  const bool keyedAlone = !strip->actions().isEmpty();
  host.setCentralWidget(strip);

  EXPECT_TRUE(keyedAlone);
  EXPECT_TRUE(strip->actions().isEmpty());
  // The keys must be dropped, not handed on to the host, whose menu already answers to them.
  EXPECT_TRUE(host.actions().isEmpty());
}

}  // namespace
