#include "VorellApp/Interface/FilePanel.h"

#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellApp/Interface/StandardTexts.h"

#include <QAbstractFileIconProvider>
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QMimeDatabase>
#include <QString>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>

using namespace Vorell;

namespace {

// The first bytes of a PNG file, by which a reader of contents would call it a picture.
const std::string pngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

QString pathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

class FilePanelTest : public testing::Test {
protected:
  void TearDown() override { useStandardTexts(InterfaceLanguage::english); }
};

// Telling a kind by the contents opens the file, which a special file that looks regular
// (/proc/kmsg) answers by never returning; a PNG's bytes under a bare name show whether it was.
TEST_F(FilePanelTest, TellsAFilesKindByItsNameAloneInTheListShown) {
  VorellTest::TemporaryFolder folder;
  VorellTest::writeFile(folder / "picture", pngSignature);
  VorellTest::writeFile(folder / "notes.png", "plain words");
  const QString pngKind = QMimeDatabase().mimeTypeForName(QStringLiteral("image/png")).comment();
  QFileDialog panel;
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  prepareFilePanel(panel);
  panel.setDirectory(pathText(folder.path()));
  auto* files = qobject_cast<QFileSystemModel*>(panel.proxyModel()->sourceModel());
  ASSERT_NE(files, nullptr);
  const auto kind = [&](const char* name) { return files->index(pathText(folder / name), 2).data().toString(); };

  const bool listed =
      VorellTest::eventually([&] { return !kind("picture").isEmpty() && !kind("notes.png").isEmpty(); });

  ASSERT_TRUE(listed);
  EXPECT_NE(kind("picture"), pngKind);
  EXPECT_EQ(kind("notes.png"), pngKind);
  EXPECT_EQ(files->iconProvider(), &nameOnlyFileIcons());
  EXPECT_NE(nameOnlyFileIcons().type(QFileInfo(pathText(folder / "picture"))), pngKind);
  EXPECT_EQ(nameOnlyFileIcons().type(QFileInfo(pathText(folder.path()))),
            QFileSystemModel().iconProvider()->type(QFileInfo(pathText(folder.path()))));
}

// Japanese names Qt's places longer than the side panel's English width ("コンピュータ").
TEST_F(FilePanelTest, InJapaneseTheSidePanelShowsItsNamesWhole) {
  useStandardTexts(InterfaceLanguage::japanese);
  QFileDialog panel;
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  prepareFilePanel(panel);

  panel.show();

  auto* side = panel.findChild<QListView*>(QStringLiteral("sidebar"));
  ASSERT_NE(side, nullptr);
  ASSERT_GT(side->model()->rowCount(), 0);
  EXPECT_GE(side->viewport()->width(), side->sizeHintForColumn(0));
}

// Qt's English widths ran the date column past the view of a panel of Qt's own size.
TEST_F(FilePanelTest, InJapaneseTheListsDatesShowWholeInAPanelOfItsOwnSize) {
  VorellTest::TemporaryFolder folder;
  VorellTest::writeFile(folder / "2026-12-18 08.20.00.png", pngSignature);
  useStandardTexts(InterfaceLanguage::japanese);
  QFileDialog panel;
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  panel.setViewMode(QFileDialog::Detail);
  prepareFilePanel(panel);
  panel.setDirectory(pathText(folder.path()));

  panel.show();

  auto* list = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(VorellTest::eventually([&] { return list->model()->rowCount(list->rootIndex()) == 1; }));
  // QTreeView hides the measure its base offers.
  const int datesNeed = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(3);
  int columns = 0;
  for (int column = 0; column < 4; ++column) columns += list->columnWidth(column);
  EXPECT_GE(list->columnWidth(3), datesNeed);
  EXPECT_LE(columns, list->viewport()->width());
}

}  // namespace
