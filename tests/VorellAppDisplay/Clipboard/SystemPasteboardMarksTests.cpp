/*
 * Checks what the clipboard class hands out, both to its own process and to a reader outside it. A
 * picture is written first and marks are added beside it. The results are then read back through
 * the class, through Qt's clipboard and through readElsewhere, which asks from elsewhere. The
 * tests share the one X clipboard, so each puts its own content there before checking.
 */
#include "VorellCore/Canvas/MarksClipboard.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/QuarterPicture.h"
#include "tests/VorellAppDisplay/Clipboard/ClipboardElsewhere.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <variant>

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
  // The second argument is the most bytes the caller will take: the 16 bytes held fit in 1024, but
  // with a limit of 4 nothing comes back rather than a cut-off start.
  EXPECT_FALSE(marks.data(Vorell::MarksClipboard::annotationsType(), 4));
  EXPECT_EQ(readElsewhere(Vorell::MarksClipboard::annotationsType()), data);
  // The picture beside the marks is still served in every image type.
  EXPECT_EQ(QImage::fromData(readElsewhere(QStringLiteral("image/bmp")), "BMP").convertToFormat(QImage::Format_RGB32),
            VorellTest::quarterPicture(40, 30));
}

// A capture on the clipboard holds only the PNG bytes written to its file: another program
// asking for PNG gets exactly those, one asking for another image type gets the picture.
TEST(SystemPasteboardMarksTest, AnotherProgramGetsTheFilesBytesOrThePictureInItsType) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  SystemPasteboard pasteboard;
  const QImage picture = VorellTest::quarterPicture(64, 48);
  // If encoding fails, std::get throws and the test fails here, before the clipboard is touched.
  const QByteArray png = std::get<QByteArray>(Vorell::Screenshot::pngData(picture, 2));

  ASSERT_TRUE(pasteboard.writeImage(picture, 2, png));

  EXPECT_EQ(readElsewhere(QStringLiteral("image/png")), png);
  for (const char* type : {"image/bmp", "image/jpeg"}) {
    const QImage read = QImage::fromData(readElsewhere(QString::fromLatin1(type)));
    // Only the size is compared for both types because JPEG loses detail; the exact pixels are
    // checked through BMP below.
    EXPECT_EQ(read.size(), picture.size()) << type;
  }
  EXPECT_EQ(QImage::fromData(readElsewhere(QStringLiteral("image/bmp")), "BMP").convertToFormat(QImage::Format_RGB32),
            picture);
}

TEST(SystemPasteboardMarksTest, ClearingCountsAsAChangeAndLeavesNoMarks) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  SystemPasteboard marks;
  ASSERT_TRUE(marks.addData(Vorell::MarksClipboard::annotationsType(), QByteArray("[]")));
  // Taken after the marks are added, so that only the clearing can account for the rise.
  const std::int64_t before = marks.changeCount();

  ASSERT_TRUE(marks.clearContents());

  EXPECT_GT(marks.changeCount(), before);
  EXPECT_FALSE(marks.data(Vorell::MarksClipboard::annotationsType(), 1024));
}

}  // namespace
