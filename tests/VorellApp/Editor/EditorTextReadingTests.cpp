/*
 * Checks how text is read from an edited picture: what image the reader receives, and what becomes
 * of its answer. The fixture opens a document on a generated PNG, and its hooks tell the reading
 * which document is on show, take errors and count endings. Two tests run Tesseract on the picture
 * and wait for the end hook. The others use a held reader that stores the callback, so a test can
 * change the document or the window between the request and the answer. The order is always
 * readPicture, then any change, then the answer, then the checks.
 */
#include "VorellApp/Editor/EditorTextReading.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/OpenedDocument.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Three words side by side, dark on light as a screen shows them; each word has its own
// 200-point wide column, with room below for marks.
QImage threeWords() {
  QImage image(600, 130, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 246));
  QPainter painter(&image);
  painter.setPen(QColor(30, 30, 30));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.drawText(20, 52, QStringLiteral("Morning"));
  painter.drawText(220, 52, QStringLiteral("Hidden"));
  painter.drawText(420, 52, QStringLiteral("Outside"));
  return image;
}

// The string carries raw PNG bytes, zeros included, so its length has to come from the byte array
// and not from a terminator.
std::string pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

SharedAnnotation hidingMark(Annotation::Hiding hiding, const PictureRect& rect) {
  return Annotation(Annotation::hidingShape(hiding, rect), AnnotationStyle::standard());
}

SharedAnnotation textMark(const QString& text, PicturePoint origin) {
  AnnotationStyle style = AnnotationStyle::standard();
  // Same size as the words drawn by threeWords, so a text mark that reached the reader would be as
  // legible as they are.
  style.fontSize = 28;
  return Annotation(Annotation::Text{origin, text}, style);
}

SharedAnnotation arrowMark() {
  return Annotation(Annotation::Arrow{{30, 120}, {180, 120}}, AnnotationStyle::standard());
}

const std::optional<QString>& lastNotice() {
  return NoticeCenter::shared().lastNoticeText();
}

class EditorTextReadingTest : public ::testing::Test {
protected:
  // Declared ahead of the document, so English is in force before anything is opened; the tests
  // compare whole notice texts.
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // The PNG has to be on disk before openedDocument runs. The opened document also starts as the
  // one on show, which a reading needs if its text is to be presented.
  EditorTextReadingTest() : media(fs::canonical(folder.path()) / "words.png") {
    writeFile(media, pngOf(threeWords()));
    document = VorellTest::openedDocument(media);
    onShow = document;
  }

  EditorTextReading::PictureHooks hooks() {
    // Looks up onShow at the time of the call, not when the hooks are made, so a test can swap the
    // document while a reading is under way.
    return {[this] { return onShow; },
            [this](const EditorError& error) {
              // The error is recorded even when the hook then returns false to say the window did
              // not take it.
              standingErrors.push_back(error);
              return takesStandingErrors;
            },
            [this] { ++ends; }};
  }

  // A reader that keeps the picture and answers only when the test says so.
  EditorTextReading heldReading() {
    return {[this](const QImage& picture, std::function<void(EditorTextReading::Recognized)> done) {
              // Stays null until the reader is called, which is how a test can tell that a reading
              // never got that far.
              asked = picture;
              answer = std::move(done);
            },
            [this](const QString& text) { presented.push_back(text); }};
  }

  // Must come before media, whose initialiser uses the folder's path.
  TemporaryFolder folder;
  fs::path media;
  std::shared_ptr<EditorDocument> document;
  std::shared_ptr<EditorDocument> onShow;
  bool takesStandingErrors = true;
  std::vector<EditorError> standingErrors;
  // Counts calls of the end hook. A reading is expected to end exactly once, whether it succeeds,
  // fails or is refused.
  int ends = 0;
  QImage asked;
  std::function<void(EditorTextReading::Recognized)> answer;
  std::vector<QString> presented;
};

TEST_F(EditorTextReadingTest, OnlyUnhiddenTextInsideTheCropIsRead) {
  // The blur spans x 205 to 395 and y 5 to 75, over "Hidden", which starts at x 220. The crop
  // stops at x 400, before "Outside" at x 420. The written text and the arrow at y 120 lie inside
  // the crop, so only their being marks can keep them out.
  document->apply(
      PictureEdit{{hidingMark(Annotation::Hiding::blur, {205, 5, 190, 70}), textMark("Written", {30, 80}), arrowMark()},
                  PictureRect{0, 0, 400, 130}});
  std::optional<QString> read;
  const EditorTextReading reading{[](const QImage& picture, std::function<void(EditorTextReading::Recognized)> done) {
                                    TextResults::recognize(picture, std::move(done),
                                                           std::make_shared<VorellPlatform::TesseractRecognizer>());
                                  },
                                  [&read](const QString& text) { read = text; }};

  reading.readPicture(document, hooks());

  // The recognizer may answer later, so the end hook is awaited before the result is looked at.
  ASSERT_TRUE(VorellTest::eventually([this] { return ends == 1; }, 60000));
  ASSERT_TRUE(read.has_value()) << (lastNotice() ? lastNotice()->toStdString() : "no notice");
  EXPECT_TRUE(read->contains(QStringLiteral("Morning"))) << read->toStdString();
  EXPECT_FALSE(read->contains(QStringLiteral("Hidden"))) << read->toStdString();
  EXPECT_FALSE(read->contains(QStringLiteral("Outside"))) << read->toStdString();
  EXPECT_FALSE(read->contains(QStringLiteral("Written"))) << read->toStdString();
}

// A line of text and, `gap` pixels below it, another that a hiding mark covers.
QImage lineAboveAHiddenOne(int pixelSize, int gap) {
  QImage image(640, 170, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 246));
  QPainter painter(&image);
  painter.setPen(QColor(30, 30, 30));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  painter.setFont(font);
  painter.drawText(20, 40, QStringLiteral("Morning coffee is ready"));
  // The baseline moves with both values: 17 pixels with a gap of 30 gives 97, and 28 pixels with
  // no gap gives 78. The readable line above keeps its baseline at 40.
  painter.drawText(20, 50 + pixelSize + gap, QStringLiteral("Account 4921 7730 secret"));
  return image;
}

TEST_F(EditorTextReadingTest, AHidingMarkReadsAsNothing) {
  // Each of these read stray characters from the mark (a blur's cells, a block's edge under
  // the line) when the reader was given the mark as drawn.
  const struct {
    int pixelSize;
    int gap;
    Annotation::Hiding hiding;
  } cases[] = {
      {17, 30, Annotation::Hiding::blur},
      {28, 0, Annotation::Hiding::blur},
      {28, 0, Annotation::Hiding::block},
  };
  int made = 0;
  for (const auto& each : cases) {
    const std::string name = std::string(Annotation::hidingText(each.hiding)) + " at " +
                             std::to_string(each.pixelSize) + " px, " + std::to_string(each.gap) + " below";
    // A new file for each case, so no case opens a picture or marks left by the one before.
    const fs::path picture = media.parent_path() / ("hidden-" + std::to_string(++made) + ".png");
    writeFile(picture, pngOf(lineAboveAHiddenOne(each.pixelSize, each.gap)));
    const auto hidden = VorellTest::openedDocument(picture);
    ASSERT_NE(hidden, nullptr);
    // Puts the mark's top 6 + pixelSize above the hidden baseline. For 17 pixels and a gap of 30
    // the mark runs from y 74 to 107 around baseline 97; for 28 and 0 it runs from 44 to 88 around
    // 78, just 4 pixels under the readable baseline.
    const double top = 44 + each.gap;
    hidden->apply(PictureEdit{{hidingMark(each.hiding, {14, top, 400, each.pixelSize + 16.0})}, std::nullopt});
    // The reading compares its document with the one on show, so the fixture's own document has to
    // be replaced here.
    onShow = hidden;
    ends = 0;
    std::optional<QString> read;
    const EditorTextReading reading{[](const QImage& image, std::function<void(EditorTextReading::Recognized)> done) {
                                      TextResults::recognize(image, std::move(done),
                                                             std::make_shared<VorellPlatform::TesseractRecognizer>());
                                    },
                                    [&read](const QString& text) { read = text; }};

    reading.readPicture(hidden, hooks());

    ASSERT_TRUE(VorellTest::eventually([this] { return ends == 1; }, 60000)) << name;
    ASSERT_TRUE(read.has_value()) << name << ": " << (lastNotice() ? lastNotice()->toStdString() : "no notice");
    // Only whitespace at the ends is forgiven; a single stray character read from the mark fails
    // the comparison.
    EXPECT_EQ(read->trimmed().toStdString(), "Morning coffee is ready") << name;
  }
}

TEST_F(EditorTextReadingTest, ABlockMarkHidesWhatItCovers) {
  document->apply(PictureEdit{{hidingMark(Annotation::Hiding::block, {205, 5, 190, 70})}, std::nullopt});
  const EditorTextReading reading = heldReading();

  reading.readPicture(document, hooks());

  // The held reader is called within readPicture, so the picture can be examined straight away.
  ASSERT_FALSE(asked.isNull());
  EXPECT_EQ(asked.size(), QSize(600, 130));
  // One point lies in the middle of the mark and the other near its top left corner, above the
  // letters. Equal colours there mean no trace of the word shows through.
  EXPECT_EQ(asked.pixel(300, 40), asked.pixel(220, 10)) << "the block is one colour over the word";
  EXPECT_NE(asked.pixel(300, 40), threeWords().pixel(300, 40));
  // This point is left of the block, where the picture must be unchanged.
  EXPECT_EQ(asked.pixel(30, 70), threeWords().pixel(30, 70));
}

TEST_F(EditorTextReadingTest, WhatTheReaderAnswersDecidesWhatTheUserSees) {
  const struct {
    const char* name;
    EditorTextReading::Recognized answer;
    std::optional<QString> presented;
    std::string notice;
  } cases[] = {
      {"text", QStringLiteral("Morning Hidden"), QStringLiteral("Morning Hidden"), "working"},
      {"nothing", QString(), std::nullopt, "No text was found in this picture"},
      {"failure", TextRecognitionError::readerUnavailable, std::nullopt,
       "Text recognition failed: " + message(TextRecognitionError::readerUnavailable, InterfaceLanguage::english)},
  };

  for (const auto& each : cases) {
    presented.clear();
    ends = 0;
    showWorkingNotice(QStringLiteral("working"));
    const EditorTextReading reading = heldReading();
    reading.readPicture(document, hooks());
    // Taken before the answer, to show that the end hook waits for the reader.
    const int endsBeforeAnswer = ends;

    answer(each.answer);

    EXPECT_EQ(endsBeforeAnswer, 0) << each.name;
    EXPECT_EQ(ends, 1) << each.name;
    EXPECT_EQ(presented.empty() ? std::nullopt : std::optional<QString>(presented.front()), each.presented)
        << each.name;
    EXPECT_EQ(lastNotice()->toStdString(), each.notice) << each.name;
    EXPECT_FALSE(NoticeCenter::shared().lastNoticeIsWorking()) << each.name;
    EXPECT_TRUE(standingErrors.empty()) << each.name;
  }
}

TEST_F(EditorTextReadingTest, AChangeWhileReadingKeepsTheTextFromBeingShown) {
  // Opened from the same file as the document being read, so a matching path is not enough: it has
  // to be the same document object.
  const auto replacement = VorellTest::openedDocument(media);
  const struct {
    const char* name;
    std::function<void()> meanwhile;
  } cases[] = {
      {"undo", [this] { document->undo(); }},
      {"another capture on show", [&] { onShow = replacement; }},
      {"nothing on show", [this] { onShow = nullptr; }},
      {"sidecar written elsewhere",
       [this] {
         // No marks and a small crop, which differs from the open document's one blur and no crop.
         writeFile(media.parent_path() / "words.vorell.json",
                   R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})");
       }},
  };

  for (const auto& each : cases) {
    document = VorellTest::openedDocument(media);
    // Gives the undo case a step to take back.
    document->apply(PictureEdit{{hidingMark(Annotation::Hiding::blur, {205, 5, 190, 70})}, std::nullopt});
    onShow = document;
    presented.clear();
    standingErrors.clear();
    ends = 0;
    const EditorTextReading reading = heldReading();
    reading.readPicture(document, hooks());

    // Runs after the reader has its picture and before it answers, the span in which a change must
    // make the text unwanted.
    each.meanwhile();
    answer(QStringLiteral("Morning"));

    EXPECT_TRUE(presented.empty()) << each.name;
    ASSERT_EQ(standingErrors.size(), 1u) << each.name;
    EXPECT_EQ(standingErrors.front(), EditorError::changedElsewhere()) << each.name;
    EXPECT_EQ(ends, 1) << each.name;
    // A sidecar left beside the capture would otherwise be picked up when the next case opens it.
    std::filesystem::remove(media.parent_path() / "words.vorell.json");
  }
}

TEST_F(EditorTextReadingTest, AnErrorTheWindowDoesNotTakeIsToldAsAFailure) {
  // With the error turned down by the window, the notice is the remaining way to tell the user,
  // worded as a recognition failure.
  takesStandingErrors = false;
  const EditorTextReading reading = heldReading();
  reading.readPicture(document, hooks());

  document->apply(PictureEdit{{hidingMark(Annotation::Hiding::blur, {205, 5, 190, 70})}, std::nullopt});
  answer(QStringLiteral("Morning"));

  EXPECT_TRUE(presented.empty());
  EXPECT_EQ(lastNotice()->toStdString(),
            "Text recognition failed: " + EditorError::changedElsewhere().errorDescription(InterfaceLanguage::english));
  EXPECT_EQ(ends, 1);
}

TEST_F(EditorTextReadingTest, ADocumentThatRefusesIsNotReadAtAll) {
  const EditorTextReading reading = heldReading();
  // UTIME_OMIT leaves the access time alone, while the modification time becomes 1234 seconds and
  // 5 nanoseconds after the epoch. The bytes stay the same, so the changed time alone makes the
  // document refuse.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1234, 5}};
  ::utimensat(AT_FDCWD, media.c_str(), times, 0);

  reading.readPicture(document, hooks());

  // The refusal comes before the reader is called, yet the end hook still runs once.
  EXPECT_TRUE(asked.isNull());
  ASSERT_EQ(standingErrors.size(), 1u);
  EXPECT_EQ(standingErrors.front(), EditorError::changedElsewhere());
  EXPECT_EQ(ends, 1);
}

}  // namespace
