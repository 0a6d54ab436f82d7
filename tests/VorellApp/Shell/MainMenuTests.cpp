#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// One menu as a line per item: "title | keys", "---" for a separator.
std::vector<std::string> rowsOf(const QMenu* menu) {
  std::vector<std::string> rows;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      rows.push_back("---");
      continue;
    }
    rows.push_back(action->text().toStdString() + " | " +
                   action->shortcut().toString(QKeySequence::PortableText).toStdString());
  }
  return rows;
}

struct MenuCase {
  const char* name;
  InterfaceLanguage language;
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> menus;
  friend void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.name; }
};

class MainMenuTest : public ::testing::TestWithParam<MenuCase> {
protected:
  void TearDown() override { setAppInterfaceLanguage(InterfaceLanguage::english); }
};

TEST_P(MainMenuTest, HasItsFiveMenusInTheInterfaceLanguageWithTheirKeys) {
  const MenuCase& row = GetParam();
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  setAppInterfaceLanguage(row.language);

  std::unique_ptr<QMenuBar> bar(buildMainMenu(settings, {}));

  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> menus;
  for (const QAction* top : bar->actions()) {
    titles.push_back(top->text().toStdString());
    menus.push_back(rowsOf(top->menu()));
  }
  EXPECT_EQ(titles, row.titles);
  ASSERT_EQ(menus.size(), row.menus.size());
  for (std::size_t index = 0; index < menus.size(); ++index) EXPECT_EQ(menus[index], row.menus[index]) << index;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MainMenuTest,
    ::testing::Values(
        MenuCase{
            "english",
            InterfaceLanguage::english,
            {"Vorell", "File", "Edit", "View", "Window"},
            {{"About Vorell | ", "---", "Settings… | Ctrl+,", "---", "Hide Vorell | Ctrl+H", "Show All | ", "---",
              "Quit Vorell | Ctrl+Q"},
             {"Open… | Ctrl+O", "Library | Ctrl+Shift+L", "---", "Save As… | Ctrl+S", "Close Window | Ctrl+W"},
             {"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z", "---", "Cut | Ctrl+X", "Copy | Ctrl+C", "Paste | Ctrl+V",
              "Duplicate | Ctrl+D", "Delete | ", "Select All | Ctrl+A", "---", "Recognize Text | Ctrl+Shift+O"},
             {"Zoom In | Ctrl++", "Zoom Out | Ctrl+-", "---", "Actual Size | Ctrl+0", "Zoom to Fit | Ctrl+Shift+0",
              "---", "Previous Capture | Ctrl+[", "Next Capture | Ctrl+]", "---", "Enter Full Screen | Meta+Ctrl+F"},
             {"Minimize | Ctrl+M", "Zoom | ", "---", "Bring All to Front | "}}},
        MenuCase{"traditionalChinese",
                 InterfaceLanguage::traditionalChinese,
                 {"Vorell", "檔案", "編輯", "顯示方式", "視窗"},
                 {{"關於 Vorell | ", "---", "設定… | Ctrl+,", "---", "隱藏 Vorell | Ctrl+H", "顯示全部 | ", "---",
                   "結束 Vorell | Ctrl+Q"},
                  {"開啟… | Ctrl+O", "擷取資料庫 | Ctrl+Shift+L", "---", "另存為… | Ctrl+S", "關閉視窗 | Ctrl+W"},
                  {"復原 | Ctrl+Z", "重做 | Ctrl+Shift+Z", "---", "剪下 | Ctrl+X", "拷貝 | Ctrl+C", "貼上 | Ctrl+V",
                   "複製一份 | Ctrl+D", "刪除 | ", "全選 | Ctrl+A", "---", "辨識文字 | Ctrl+Shift+O"},
                  {"放大 | Ctrl++", "縮小 | Ctrl+-", "---", "實際大小 | Ctrl+0", "符合視窗 | Ctrl+Shift+0", "---",
                   "上一個擷取 | Ctrl+[", "下一個擷取 | Ctrl+]", "---", "進入全螢幕 | Meta+Ctrl+F"},
                  {"縮到最小 | Ctrl+M", "縮放 | ", "---", "將此程式所有視窗移至最前 | "}}}),
    VorellTest::CaseName());

TEST(MainMenuShortcutTest, FollowsTheUsersCombinationAndDropsAKeyWithoutMenuCharacter) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  using Modifiers = KeyCombo::Modifiers;
  // Key code 0 is A; 10 has no menu character.
  settings.setShortcut(KeyCombo{0, Modifiers{Modifiers::option, Modifiers::control}}, ShortcutAction::zoomIn);
  settings.setShortcut(KeyCombo{10, Modifiers{Modifiers::command}}, ShortcutAction::zoomOut);

  std::unique_ptr<QMenuBar> bar(buildMainMenu(settings, {}));

  const auto* zoomIn = bar->findChild<QAction*>(QStringLiteral("MainMenu.zoomIn"));
  const auto* zoomOut = bar->findChild<QAction*>(QStringLiteral("MainMenu.zoomOut"));
  ASSERT_NE(zoomIn, nullptr);
  ASSERT_NE(zoomOut, nullptr);
  EXPECT_EQ(zoomIn->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Meta+Alt+A"));
  EXPECT_TRUE(zoomOut->shortcut().isEmpty());
  EXPECT_EQ(zoomOut->text(), QStringLiteral("Zoom Out"));
}

TEST(MainMenuInstallTest, EveryOrdinaryWindowGetsAFreshBarThatReachesTheApplication) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  QMainWindow first;
  QMainWindow second;
  std::vector<std::string> reached;
  MainMenuActions actions;
  actions.requestQuit = [&] { reached.push_back("quit"); };
  actions.showSettings = [&] { reached.push_back("settings"); };

  installMainMenu(settings, actions);
  QMenuBar* before = first.menuBar();
  installMainMenu(settings, actions);
  first.menuBar()->findChild<QAction*>(QStringLiteral("MainMenu.requestQuit"))->trigger();
  second.menuBar()->findChild<QAction*>(QStringLiteral("MainMenu.showSettings"))->trigger();

  EXPECT_NE(first.menuBar(), before);
  EXPECT_EQ(reached, (std::vector<std::string>{"quit", "settings"}));
  EXPECT_EQ(second.menuBar()->findChildren<QMenu*>(QStringLiteral("MainMenu.view")).size(), 1);
}

}  // namespace
