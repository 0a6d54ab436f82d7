/*
 * Checks that a change of interface language also reaches the words, sizes and dates in Qt's own
 * file dialog. The language is set for the whole process, so each test puts English back before
 * the next one runs. The words are looked up through Qt's translator; the sizes and dates are read
 * from the model of a real dialog.
 */
#include "VorellApp/Interface/StandardTexts.h"

#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QString>

#include <gtest/gtest.h>

#include <string>

using namespace Vorell;

namespace {

// Asks for the dialog's own context and source text, so no dialog has to be opened to see the
// translation.
QString lookInLabel() {
  return QCoreApplication::translate("QFileDialog", "Look in:");
}

class StandardTextsTest : public testing::TestWithParam<InterfaceLanguage> {
protected:
  // Runs after a failed assertion too, so the language does not leak into other tests.
  void TearDown() override { useStandardTexts(InterfaceLanguage::english); }
};

// A file panel opened after a change of language speaks the new one, and English again after it.
TEST_P(StandardTextsTest, TheFilePanelsWordsFollowTheLanguageBothWays) {
  const InterfaceLanguage language = GetParam();

  useStandardTexts(language);
  const QString shown = lookInLabel();
  useStandardTexts(InterfaceLanguage::english);

  if (language == InterfaceLanguage::english) {
    EXPECT_EQ(shown, QStringLiteral("Look in:"));
  } else {
    EXPECT_NE(shown, QStringLiteral("Look in:")) << language.code();
    EXPECT_FALSE(shown.isEmpty());
  }
  EXPECT_EQ(lookInLabel(), QStringLiteral("Look in:"));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, StandardTextsTest, testing::ValuesIn(InterfaceLanguage::allCases()),
                         [](const testing::TestParamInfo<InterfaceLanguage>& info) {
                           std::string name = info.param.code();
                           // GoogleTest allows no hyphen in a test name, so a code like "ja-JP"
                           // becomes "jaJP".
                           std::erase(name, '-');
                           return name;
                         });

struct ListedFileCase {
  InterfaceLanguage language;
  const char* size;
  const char* date;
};

// Qt's own file list writes sizes and dates the system's way; the panels write them the interface
// language's way, and its locale is the program's default from then on.
TEST(StandardTexts, AFilePanelListsSizesAndDatesTheInterfaceLanguagesWay) {
  VorellTest::TemporaryFolder folder;
  const QString path = QString::fromStdString((folder / "picture.png").string());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, hence 1.50 KiB.
    file.write(QByteArray(1536, 'x'));
  }
  {
    // The time is set on a second opening, after the write is closed, so that the write cannot
    // change it again.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6)), QFileDevice::FileModificationTime));
  }
  const ListedFileCase cases[] = {
      {InterfaceLanguage::german, "1,50 KiB", "04.03.26 05:06"},
      {InterfaceLanguage::english, "1.50 KiB", "3/4/26 5:06 AM"},
      // Qt does not know the day period of this language's short time: 24 hours stand in.
      {InterfaceLanguage::traditionalChinese, "1.50 KiB", "2026/3/4 05:06"},
  };
  for (const ListedFileCase& row : cases) {
    useStandardTexts(row.language);
    // Takes the default locale of this moment, so it must come after the language is set.
    const QLocale defaultLocale;
    QFileDialog panel;
    // A native dialog would offer no Qt model to read.
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    showSizesAndDatesInTheInterfaceLocale(panel);
    panel.setDirectory(QString::fromStdString(folder.path().string()));
    QAbstractProxyModel* list = panel.proxyModel();
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
    ASSERT_NE(files, nullptr);
    // Looked up afresh on each call, because the file model fills in the background and an early
    // index may not be valid. Column 1 is the size and column 3 the date.
    const auto listed = [&](int column) { return list->mapFromSource(files->index(path, column)); };
    ASSERT_TRUE(VorellTest::eventually([&] { return listed(1).isValid() && !listed(1).data().toString().isEmpty(); }));

    EXPECT_EQ(defaultLocale.language(), QLocale(QString::fromStdString(row.language.code())).language());
    EXPECT_EQ(listed(1).data().toString().toStdString(), row.size) << row.language.code();
    EXPECT_EQ(listed(3).data().toString().toStdString(), row.date) << row.language.code();
  }
  useStandardTexts(InterfaceLanguage::english);
}

}  // namespace
