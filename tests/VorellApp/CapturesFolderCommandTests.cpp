/*
 * Runs the folder command through a real AppDelegate and checks that it either opens the captures
 * folder or tells why it cannot. SetUp points the file manager at a bus name of its own and
 * catches file URLs in a handler, so an opening is recorded instead of reaching the desktop. Both
 * redirections hold for the whole process, so TearDown puts them back.
 */
#include "VorellCore/Commands/Command.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/UrlOpenings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "VorellCore/Defaults/Defaults.h"
#include "VorellPlatform/Desktop/FileManager.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

// The folder command as the application runs it, with no file manager on the bus and the
// desktop's default handler standing in.
class CapturesFolderCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side from sharing a name.
    VorellPlatform::FileManager::setServiceName(
        QStringLiteral("org.vorell.Test.NoFileManager.folder%1").arg(QCoreApplication::applicationPid()));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");
    NoticeCenter::shared().showNotice(marker, NoticeKind::info, MessagePlace::top(), 1);
  }

  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    VorellPlatform::FileManager::setServiceName(QStringLiteral("org.freedesktop.FileManager1"));
  }

  void waitForOpening() {
    // Ends at the first opening, or after 3000 turns of 5 each; a timeout is not reported here but
    // shows in the caller's size check.
    for (int turn = 0; turn < 3000 && handler.opened.empty(); ++turn) VorellTest::runEventsFor(5);
  }

  InterfaceLanguageOverride english{InterfaceLanguage::english};
  const QString marker = QStringLiteral("marker before the command");
  VorellTest::UrlOpenings handler;
  TemporaryFolder temporary;
  // Built from temporary, so it must stay declared after it.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(temporary / "settings", "app.vorell.Vorell")};
};

TEST_F(CapturesFolderCommandTest, AMissingFolderIsMadeAndOpened) {
  // Two levels are missing, so the parent has to be made as well.
  const auto folder = temporary / "Pictures" / "Vorell";
  settings.setCapturesFolder(folder);
  AppDelegate delegate(settings);

  delegate.perform(Command::folder);
  waitForOpening();

  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ASSERT_EQ(handler.opened.size(), 1u);
  EXPECT_EQ(handler.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  // The marker is still the last notice: a successful opening says nothing.
  EXPECT_EQ(NoticeCenter::shared().lastNoticeText(), marker);
}

TEST_F(CapturesFolderCommandTest, AFolderThatCannotBeMadeIsToldAndNothingOpens) {
  // A plain file where a folder of the path should be.
  std::ofstream(temporary / "occupied") << "not a folder";
  settings.setCapturesFolder(temporary / "occupied" / "Vorell");
  AppDelegate delegate(settings);

  delegate.perform(Command::folder);
  // Nothing is expected to open, so there is no event to wait for, only a fixed time in which a
  // wrong opening could show up.
  VorellTest::runEventsFor(50);

  EXPECT_TRUE(handler.opened.empty());
  const auto text = NoticeCenter::shared().lastNoticeText().value_or(QString()).toStdString();
  EXPECT_TRUE(text.starts_with("Cannot open the captures folder: ")) << text;
  EXPECT_GT(text.size(), std::string("Cannot open the captures folder: ").size()) << "the reason is missing";
  EXPECT_EQ(NoticeCenter::shared().lastNoticePlace()->placeCase(), MessagePlace::Case::bottom);
}

}  // namespace
