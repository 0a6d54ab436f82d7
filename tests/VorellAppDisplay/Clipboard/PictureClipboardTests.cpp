/*
 * Checks what lands on the clipboard when a picture, its selected marks or a file is copied. Two
 * tests write to the real X clipboard and read it back through a separate program, so they need a
 * display. The other two use an in-memory pasteboard, which can also be told to refuse writes.
 */
#include "VorellApp/Editor/PictureClipboard.h"
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/MarksClipboard.h"
#include "VorellCore/Document/PictureResolution.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/Support/FakeMarksPasteboard.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/Clipboard/ClipboardElsewhere.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Vorell;
using VorellPlatform::SystemPasteboard;
using VorellTest::onX;
using VorellTest::readElsewhere;

namespace {

SharedAnnotation rectangleAt(double x) {
  return Annotation(Annotation::Rectangle{{x, 10, 20, 20}}, AnnotationStyle::standard());
}

// A cropped picture at two pixels a point.
PictureCopy::Representation croppedPicture() {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(QColor(10, 120, 200));
  return {image, {30, 20}};
}

TEST(PictureClipboardTest, ThePictureAndTheSelectedMarksAreOneContent) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  SystemPasteboard pasteboard;
  pasteboard.writeText(QStringLiteral("what was there"));
  auto document = std::make_shared<VorellTest::FakeCanvasDocument>();
  const SharedAnnotation kept = rectangleAt(10);
  const SharedAnnotation chosen = rectangleAt(100);
  document->setEdit(PictureEdit{{kept, chosen}, std::nullopt});
  CanvasModel canvas(document);
  // Only one of the two marks is selected, so the copy must leave the other out.
  canvas.setSelectedIDs({chosen->id()});

  const bool put = PictureClipboard::put(pasteboard, croppedPicture(), &canvas);

  ASSERT_TRUE(put);
  const QByteArray png = readElsewhere(QStringLiteral("image/png"));
  const QImage pasted = QImage::fromData(png);
  EXPECT_EQ(pasted.size(), QSize(60, 40));
  // The 60 by 40 pixels stand for 30 by 20 points, and the PNG's resolution has to carry that
  // factor of two to whoever pastes it.
  EXPECT_EQ(PictureResolution::scaleFor(PictureResolution::dotsPerInch(png.toStdString())), 2);
  const auto marks = MarksClipboard::decoded(readElsewhere(MarksClipboard::annotationsType()));
  ASSERT_TRUE(marks.has_value());
  ASSERT_EQ(marks->size(), 1u);
  EXPECT_EQ(marks->front().id(), chosen->id());
  EXPECT_FALSE(pasteboard.string().has_value()) << "the earlier text is gone";
}

// The canvas holds a mark but nothing is selected, so no marks type may be offered, not even an
// empty one.
TEST(PictureClipboardTest, WithoutASelectionOnlyThePictureIsCopied) {
  VorellTest::FakeMarksPasteboard pasteboard;
  pasteboard.putTextFromElsewhere(QStringLiteral("earlier"));
  auto document = std::make_shared<VorellTest::FakeCanvasDocument>();
  document->setEdit(PictureEdit{{rectangleAt(10)}, std::nullopt});
  CanvasModel canvas(document);

  const bool put = PictureClipboard::put(pasteboard, croppedPicture(), &canvas);

  EXPECT_TRUE(put);
  // Asserted before the lookup below, because indexing would itself add an empty entry for a
  // missing type.
  ASSERT_EQ(pasteboard.contents.count(QStringLiteral("image/png")), 1u);
  EXPECT_EQ(QImage::fromData(pasteboard.contents[QStringLiteral("image/png")]).size(), QSize(60, 40));
  EXPECT_EQ(pasteboard.contents.count(MarksClipboard::annotationsType()), 0u);
  EXPECT_FALSE(pasteboard.text.has_value());
}

TEST(PictureClipboardTest, AClipboardThatRefusesKeepsWhatItHeld) {
  VorellTest::FakeMarksPasteboard pasteboard;
  pasteboard.putTextFromElsewhere(QStringLiteral("earlier"));
  pasteboard.refusesWrites = true;

  // Without a canvas there are no marks to add, and the picture is offered alone.
  const bool put = PictureClipboard::put(pasteboard, croppedPicture(), nullptr);

  EXPECT_FALSE(put);
  EXPECT_EQ(pasteboard.text, QStringLiteral("earlier"));
}

// The same file is offered in two forms, a plain URI list and the file manager's type, whose first
// line names the action.
TEST(PictureClipboardTest, AFileIsCopiedAsFileManagersCopyIt) {
  if (!onX()) GTEST_SKIP() << "needs an X display";
  VorellTest::TemporaryFolder folder;
  // The space in the name makes the encoding count: the URI must contain screen%20recording.mp4.
  const auto video = folder / "screen recording.mp4";
  VorellTest::writeFile(video, "video");
  SystemPasteboard pasteboard;

  const bool put = pasteboard.writeFiles({video});

  ASSERT_TRUE(put);
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(video.string())).toString(QUrl::FullyEncoded);
  // Trimmed because lines of a URI list end in a line break; the file manager's form below is
  // compared exactly, with nothing after the URI.
  EXPECT_EQ(QString::fromUtf8(readElsewhere(QStringLiteral("text/uri-list"))).trimmed(), uri);
  EXPECT_EQ(QString::fromUtf8(readElsewhere(QStringLiteral("x-special/gnome-copied-files"))),
            QStringLiteral("copy\n") + uri);
  // A relative path is refused, as a file URI needs an absolute one.
  EXPECT_FALSE(pasteboard.writeFiles({"relative.mp4"}));
}

}  // namespace
