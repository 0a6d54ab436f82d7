#include "VorellCore/Canvas/MarksClipboard.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/QuarterPicture.h"
#include "tests/VorellAppDisplay/Clipboard/ClipboardElsewhere.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

using VorellPlatform::SystemPasteboard;
using VorellTest::onX;
using VorellTest::readElsewhere;

namespace {

TEST(SystemPasteboardMarksTest, MarksGoBesideThePictureAndOtherProgramsCanReadThem) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  SystemPasteboard marks;
  ASSERT_TRUE(marks.writeImage(VorellTest::quarterPicture(40, 30), 1));
  const QByteArray data("[{\"marks\":true}]");

  ASSERT_TRUE(marks.addData(Vorell::MarksClipboard::annotationsType(), data));

  const QMimeData* contents = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(contents, nullptr);
  EXPECT_TRUE(contents->hasFormat(QStringLiteral("image/png")));
  EXPECT_EQ(marks.data(Vorell::MarksClipboard::annotationsType(), 1024), data);
  EXPECT_FALSE(marks.data(Vorell::MarksClipboard::annotationsType(), 4));
  EXPECT_EQ(readElsewhere(Vorell::MarksClipboard::annotationsType()), data);
}

TEST(SystemPasteboardMarksTest, ClearingCountsAsAChangeAndLeavesNoMarks) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  SystemPasteboard marks;
  ASSERT_TRUE(marks.addData(Vorell::MarksClipboard::annotationsType(), QByteArray("[]")));
  const std::int64_t before = marks.changeCount();

  ASSERT_TRUE(marks.clearContents());

  EXPECT_GT(marks.changeCount(), before);
  EXPECT_FALSE(marks.data(Vorell::MarksClipboard::annotationsType(), 1024));
}

}  // namespace
