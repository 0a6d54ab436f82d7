/*
 * Builds the troubleshooting pane, the list of third-party notices and the diagnostics window, and
 * checks the rows, texts and windows a user would get. The pane tests share a fixture that joins a
 * settings store in a temporary folder to a window controller, whose update hooks stand for the
 * updater. The diagnostics tests work on the one window that shownDiagnostics gives, so they close
 * it and turn the event loop before they end.
 */
#include "VorellApp/Settings/HelpPane.h"

#include "tests/Support/TemporaryFolder.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Settings/DiagnosticsWindow.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellApp/Settings/ThirdPartyNotices.h"
#include "VorellApp/Text/TextResults.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

struct HelpPaneFixture {
  // Runs after the members below are set up, so the hook may count in checks. The members are
  // built in their order: the folder, the store inside it, then the controller over that store.
  HelpPaneFixture() {
    controller.onCheckForUpdates = [this] { ++checks; };
  }

  // A missing button and an empty one both give an empty text, which is what the noUpdater row
  // expects.
  QString updateButtonText(QWidget* pane) const {
    auto* button = pane->findChild<SymbolButton*>(QStringLiteral("vorell.settings.update-button"));
    return button == nullptr ? QString() : button->text().trimmed();
  }

  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell")};
  SettingsWindowController controller{settings, {}, {}, {}, {}};
  int checks = 0;
};

struct UpdateState {
  const char* name;
  bool updatesWork;
  // The update the hook reports, or nothing. The noUpdater row carries 9.9 here to show that a
  // known version is left out when updates do not work.
  std::optional<std::string> known;
  // Setting rows in the whole pane: 5 without an updater, 6 with one.
  int rows;
  const char* button;
  bool knownLine;
  friend void PrintTo(const UpdateState& row, std::ostream* out) { *out << row.name; }
};

class HelpPaneStateTest : public ::testing::TestWithParam<UpdateState> {};

// The button is pressed when it is there, so checks must be 1 for a row with button words and 0
// for one without. The hook for the known version must be asked once per pane, and not at all
// where updates do not work.
TEST_P(HelpPaneStateTest, ShowsTheUpdateRowsOfItsState) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  const auto& row = GetParam();
  HelpPaneFixture fixture;
  int knownAsked = 0;
  fixture.controller.updatesAvailable = [&row] { return row.updatesWork; };
  fixture.controller.updateKnown = [&row, &knownAsked] {
    ++knownAsked;
    return row.known;
  };

  std::unique_ptr<QWidget> pane(buildTroubleshootingPane(fixture.controller));
  if (auto* button = pane->findChild<SymbolButton*>(QStringLiteral("vorell.settings.update-button"))) button->click();

  EXPECT_EQ(pane->findChildren<QWidget*>(QStringLiteral("settingRow")).size(), row.rows);
  EXPECT_EQ(fixture.updateButtonText(pane.get()), QString::fromUtf8(row.button));
  EXPECT_EQ(fixture.checks, *row.button == '\0' ? 0 : 1);
  EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("vorell.settings.update-known")) != nullptr, row.knownLine);
  EXPECT_EQ(knownAsked, row.updatesWork ? 1 : 0);
  auto* version = pane->findChild<QLabel*>(QStringLiteral("vorell.settings.version"));
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version ")));
}

INSTANTIATE_TEST_SUITE_P(States, HelpPaneStateTest,
                         ::testing::Values(UpdateState{"noUpdater", false, "9.9", 5, "", false},
                                           UpdateState{"noneKnown", true, std::nullopt, 6, "Check Now…", false},
                                           UpdateState{"oneKnown", true, "3.0 (70)", 6, "See What's New…", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpPaneTest, TheMailSubjectIsPercentEncodedAsAQuery) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  // Spaces in the version become %20 while the parentheses stay as they are: "2.1 (57)" ends the
  // address as 2.1%20(57).
  const QUrl address = writeToUsAddress("2.1 (57)");

  EXPECT_TRUE(address.isValid());
  EXPECT_EQ(address.scheme(), QStringLiteral("mailto"));
  EXPECT_TRUE(address.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("?subject=Vorell%202.1%20(57)")))
      << address.toString(QUrl::FullyEncoded).toStdString();
}

TEST(HelpPaneTest, TheLogFolderShowsUnderTheHomeFolderWithATilde) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  HelpPaneFixture fixture;

  std::unique_ptr<QWidget> pane(buildTroubleshootingPane(fixture.controller));

  auto* path = pane->findChild<QLabel*>(QStringLiteral("vorell.settings.log-folder"));
  ASSERT_NE(path, nullptr);
  // The log folder may lie outside the home folder, where no tilde is due. The check after this
  // one holds in both cases.
  if (logFolderURL().string().starts_with(QDir::homePath().toStdString() + "/")) {
    EXPECT_TRUE(path->text().startsWith(QStringLiteral("~/"))) << path->text().toStdString();
  }
  EXPECT_FALSE(path->text().contains(QDir::homePath() + QLatin1Char('/')));
}

TEST(ThirdPartyNoticesTest, ReadsOnlyTxtFilesInCodePointOrderAndSkipsWhatIsNotUtf8) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  // The blank lines around this notice must be gone in the shown text, which puts one blank line
  // of its own between a name and its notice. B comes before a because capitals have the lower
  // code points; an order that ignored case would turn them round.
  VorellTest::writeFile(folder / "B.txt", "\n\nB's notice\n\n");
  VorellTest::writeFile(folder / "a.txt", "a's notice");
  VorellTest::writeFile(folder / "C.TXT", "not shown");
  // The byte 0xff cannot occur in UTF-8, so the file is skipped whole. The length of 8 counts the
  // two bytes and the six characters after them.
  VorellTest::writeFile(folder / "broken.txt", std::string("\xff\xfe latin", 8));
  // A folder whose name ends in .txt must not be taken for a notice.
  std::filesystem::create_directories(folder / "folder.txt");

  const auto notices = ThirdPartyNotices::noticeFiles(folder.path());
  std::unique_ptr<QWidget> shown(ThirdPartyNotices::showThirdPartyNotices(notices));
  const auto* text = qobject_cast<QTextEdit*>(shown.get());

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].name, QStringLiteral("B"));
  EXPECT_EQ(notices[1].name, QStringLiteral("a"));
  EXPECT_TRUE(ThirdPartyNotices::noticeFiles(folder / "missing").empty());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), QStringLiteral("B\n\nB's notice\n\na\n\na's notice"));
  EXPECT_EQ(shown->size(), QSize(460, 340));
}

TEST(DiagnosticsWindowTest, OpensOneWindowWithTheReportAndNoHomePath) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  HelpPaneFixture fixture;
  std::unique_ptr<QWidget> pane(buildTroubleshootingPane(fixture.controller));
  auto* diagnostics = pane->findChild<SymbolButton*>(QStringLiteral("vorell.settings.diagnostics"));
  ASSERT_NE(diagnostics, nullptr);

  diagnostics->click();
  // Held across the second press, so that the first window can still be asked whether it is
  // visible after the second has taken its place.
  const auto first = shownDiagnostics();
  diagnostics->click();
  QCoreApplication::processEvents();
  const auto second = shownDiagnostics();

  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->window()->isVisible());
  EXPECT_TRUE(second->window()->isVisible());
  const QString text = second->textView()->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("== Vorell ==\nversion: "))) << text.left(80).toStdString();
  for (const char* heading : {"== Computer ==", "== Screens ==", "== Checks ==", "== Permissions ==", "== Settings ==",
                              "== Shortcuts ==", "== Captures ==", "== Log since Vorell was started =="}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
  }
  EXPECT_FALSE(text.contains(QDir::homePath() + QLatin1Char('/')));
  EXPECT_TRUE(second->saveName()->endsWith(QStringLiteral(".txt")));
  EXPECT_EQ(second->extraButton()->glass()->isVisibleTo(second->window()), true);
  second->window()->close();
  // Closing takes effect through the event loop. Three turns are the limit, and the loop stops as
  // soon as no window is left.
  for (int turn = 0; turn < 3 && shownDiagnostics(); ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(shownDiagnostics(), nullptr);
}

// The diagnostics window's buttons carry the longest words of their row in French and German;
// each shows its words whole, inside the window, in every language.
TEST(DiagnosticsWindowTest, TheButtonsWordsShowWholeInEveryLanguage) {
  // The window is closed at the end of a pass, so the next language gets a window of its own and
  // not the one before.
  for (const InterfaceLanguage language : InterfaceLanguage::allCases()) {
    const InterfaceLanguageOverride chosen(language);
    HelpPaneFixture fixture;

    showDiagnostics(fixture.settings);
    const auto shown = shownDiagnostics();
    ASSERT_NE(shown, nullptr);
    QWidget* window = shown->window();
    window->show();
    QCoreApplication::processEvents();

    for (GlassButton* button : {shown->extraButton(), shown->saveButton(), shown->copyButton()}) {
      // The place is taken in the window's coordinates, because the button's own position counts
      // from its parent. A width of at least the size hint shows that the words are not cut.
      const QRect place(button->glass()->mapTo(window, QPoint(0, 0)), button->glass()->size());
      EXPECT_GE(button->width(), button->sizeHint().width()) << language.code();
      EXPECT_TRUE(window->rect().contains(place)) << language.code();
    }
    window->close();
    for (int turn = 0; turn < 3 && shownDiagnostics(); ++turn) QCoreApplication::processEvents();
  }
}

}  // namespace
