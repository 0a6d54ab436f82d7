/*
 * Saves pictures with PictureCopy into a temporary folder and reads the files back to check
 * format, size, resolution, pixels, notices and sidecars. The fixture writes a 40 by 30 pixel PNG
 * at two pixels a point, opens it, and offers a save helper that counts beeps. Edits are applied
 * to the document first, then the copy is saved, then the result is compared with the gradient the
 * capture was made from. Marks and crops are given in points, so positions in the decoded copy are
 * twice as large. Several cases change the capture's picture or sidecar behind the open document,
 * so that its edits no longer match the disk.
 */
#include "VorellCore/Document/PictureCopy.h"
#include "VorellCore/Document/PictureResolution.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/FailingSteps.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/OpenedDocument.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr int captureWidth = 40;
constexpr int captureHeight = 30;

// Every pixel tells where it is, so that a cut-out shows which part it came from.
QImage gradient() {
  QImage image(captureWidth, captureHeight, QImage::Format_RGB32);
  for (int y = 0; y < captureHeight; ++y) {
    // The channels reach 39 * 6 = 234 and 29 * 8 = 232, so nothing passes 255 and no two pixels
    // share a colour.
    for (int x = 0; x < captureWidth; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, 128));
  }
  return image;
}

// A picture taken at two pixels a point: 144 dots per inch.
std::string capturedAtScaleTwo() {
  QImage image = gradient();
  // 5669 dots a metre times 0.0254 is 143.99 dots an inch, which counts as scale 2: the 40 by 30
  // pixels are 20 by 15 points.
  image.setDotsPerMeterX(5669);
  image.setDotsPerMeterY(5669);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

QImage decoded(const std::string& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

bool isJpeg(const std::string& bytes) {
  return bytes.size() > 2 && bytes.compare(0, 2, "\xFF\xD8") == 0;
}
bool isPng(const std::string& bytes) {
  // The P after \x89 is no hex digit, so the escape ends there and the literal is the eight-byte
  // PNG signature.
  return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// The rect is origin and size in points: {2, 2, 6, 6} hides points 2 to 8, which are pixels 4 to
// 15 each way at scale 2.
SharedAnnotation blockMark(const PictureRect& rect) {
  return Annotation(Annotation::hidingShape(Annotation::Hiding::block, rect), AnnotationStyle::standard());
}

class PictureCopySaving : public ::testing::Test {
protected:
  // Declared first, so it is in force before the capture is opened and outlives the other members;
  // the notices are compared as English text.
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // captures is built from folder and media from captures, so the three must stay declared in that
  // order, whatever order this list has.
  PictureCopySaving() : captures(fs::canonical(folder.path())), media(captures / "a.png") {
    writeFile(media, capturedAtScaleTwo());
    document = VorellTest::openedDocument(media);
  }

  // The hooks come by value: a caller's other hooks are kept, and only beep is replaced by the
  // counter.
  PictureCopy::Outcome save(const fs::path& destination, PictureCopy::Hooks hooks = {}) {
    hooks.beep = [this] { ++beeps; };
    return PictureCopy::save(*document, destination, hooks);
  }

  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
  std::shared_ptr<EditorDocument> document;
  // Adds up over the saves of one test; each test gets a new fixture and starts at 0.
  int beeps = 0;
};

TEST_F(PictureCopySaving, TheExtensionChoosesTheFormatAndTheCopyKeepsItsSizeInPoints) {
  // Only the last extension counts, in any case of letters: h.jpg.txt ends in .txt and becomes a
  // PNG, as do an unknown extension and none at all.
  const struct {
    const char* name;
    bool jpeg;
  } cases[] = {{"b.JPG", true},   {"c.jpeg", true}, {"d.Jpeg", true},    {"e.png", false},
               {"f.tiff", false}, {"g", false},     {"h.jpg.txt", false}};
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});

  for (const auto& each : cases) {
    const auto outcome = save(captures / each.name);

    const std::string bytes = readFile(captures / each.name);
    ASSERT_TRUE(std::holds_alternative<PictureCopy::Saved>(outcome)) << each.name;
    EXPECT_EQ(isJpeg(bytes), each.jpeg) << each.name;
    EXPECT_EQ(isPng(bytes), !each.jpeg) << each.name;
    const QImage copy = decoded(bytes);
    EXPECT_EQ(copy.size(), QSize(captureWidth, captureHeight)) << each.name;
    // Read back from the written file: without a recorded resolution the scale would be 1 and the
    // copy would show at twice its size in points.
    EXPECT_EQ(PictureResolution::scaleFor(PictureResolution::dotsPerInch(bytes)), 2) << each.name;
    // Pixel (8, 8) is point (4, 4), inside the block that runs from 2 to 8.
    EXPECT_NE(copy.pixel(8, 8), gradient().pixel(8, 8)) << each.name << ": the mark is burnt in";
    EXPECT_FALSE(fs::exists(captures / (fs::path(each.name).stem().string() + ".vorell.json"))) << each.name;
  }
  EXPECT_EQ(beeps, 0);
}

TEST_F(PictureCopySaving, ACroppedCopyHoldsTheCropsPixelsAtTheCropsSizeInPoints) {
  // In pixels the crop runs from 8 to 27 across and from 4 to 19 down, 20 by 16 in all.
  document->apply(PictureEdit{{}, PictureRect{4, 2, 10, 8}});

  const auto outcome = save(captures / "b.png");

  ASSERT_TRUE(std::holds_alternative<PictureCopy::Saved>(outcome));
  const std::string bytes = readFile(captures / "b.png");
  // RGB32 reports alpha as 255, as the gradient's own pixels do, so the comparison rests on colour
  // alone.
  const QImage copy = decoded(bytes).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(copy.size(), QSize(20, 16));
  EXPECT_EQ(copy.pixel(0, 0), gradient().pixel(8, 4));
  // The two corners together fix offset and extent: 8 + 19 = 27 across and 4 + 15 = 19 down.
  EXPECT_EQ(copy.pixel(19, 15), gradient().pixel(27, 19));
  const double scale = PictureResolution::scaleFor(PictureResolution::dotsPerInch(bytes));
  EXPECT_EQ(copy.width() / scale, 10);
  EXPECT_EQ(copy.height() / scale, 8);
}

TEST_F(PictureCopySaving, TheCapturesOwnFileIsRefusedUnderAnyOfItsNames) {
  fs::create_symlink(media, captures / "link.png");
  // A hard link is a directory entry of its own, which resolving the path would not lead back to
  // a.png, so the refusal has to rest on the file's identity.
  fs::create_hard_link(media, captures / "other name.png");
  const std::string before = readFile(media);
  const fs::path names[] = {media, captures / "link.png", captures / "other name.png", captures / "." / "a.png"};

  for (const auto& name : names) {
    const auto outcome = save(name);

    ASSERT_TRUE(std::holds_alternative<PictureCopy::OverCapture>(outcome)) << name;
    EXPECT_EQ(PictureCopy::notice(outcome),
              (EditorNotice{"The picture cannot be saved over the original; choose another name",
                            EditorNotice::Kind::warning, 3}));
  }
  // One beep for each of the four refused names.
  EXPECT_EQ(beeps, 4);
  EXPECT_EQ(readFile(media), before);
}

TEST_F(PictureCopySaving, NamesThatWouldMixEditsAreRefusedAndNothingIsWritten) {
  writeFile(captures / "b.png", "another capture");
  writeFile(captures / "b.vorell.json", R"({"annotations":[],"version":1})");
  // Sidecars are named by the stem: a.jpg would share a.vorell.json with the capture, and b.jpg,
  // though not there itself, would pick up the b.vorell.json written above.
  const struct {
    const char* name;
    CaptureDestination::Refusal refusal;
  } cases[] = {{"a.jpg", CaptureDestination::Refusal::sharesOriginalEdits()},
               {"b.jpg", CaptureDestination::Refusal::keepsOtherEdits()},
               {"b.png", CaptureDestination::Refusal::keepsOtherEdits()}};

  for (const auto& each : cases) {
    // b.png is there beforehand and the two jpg names are not, so each row is compared with its
    // own start.
    const bool existed = fs::exists(captures / each.name);

    const auto outcome = save(captures / each.name);

    const auto* refused = std::get_if<PictureCopy::NameRefused>(&outcome);
    ASSERT_NE(refused, nullptr) << each.name;
    // The notice has the same words for both refusals, so only this value tells them apart.
    EXPECT_EQ(refused->refusal, each.refusal) << each.name;
    EXPECT_EQ(PictureCopy::notice(outcome),
              (EditorNotice{"Choose another name to avoid sharing or reusing another capture's edits",
                            EditorNotice::Kind::warning, 3}));
    EXPECT_EQ(fs::exists(captures / each.name), existed) << each.name;
  }
  EXPECT_EQ(readFile(captures / "b.png"), "another capture");
  // Unlike a save over the capture itself, a refused name gives a notice without a beep.
  EXPECT_EQ(beeps, 0);
}

TEST_F(PictureCopySaving, ASidecarEditedWhileDrawingLeavesNoStaleCopy) {
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});
  PictureCopy::Hooks hooks;
  // Runs between the drawing and the placing of the file. The drawn marks no longer match the
  // sidecar by then, so save must give up rather than put them under the new name.
  hooks.afterRendering = [this] {
    writeFile(captures / "a.vorell.json", R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})");
  };

  const auto outcome = save(captures / "copy.png", hooks);

  const auto* failed = std::get_if<PictureCopy::Failed>(&outcome);
  ASSERT_NE(failed, nullptr);
  // The error is a variant: an EditorError here, a plain string when the write itself fails.
  // std::get throws if the other one is held.
  EXPECT_EQ(std::get<EditorError>(failed->error), EditorError::changedElsewhere());
  EXPECT_FALSE(fs::exists(captures / "copy.png"));
  EXPECT_EQ(PictureCopy::notice(outcome).text,
            "It could not be saved: " + EditorError::changedElsewhere().errorDescription(InterfaceLanguage::english));
}

TEST_F(PictureCopySaving, ASavedCopyIsNamedInTheNoticeAndTheCaptureKeepsItsEdits) {
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});
  // Read after the edit and before the save, so that equality below shows that saving the copy did
  // not rewrite the capture's sidecar.
  const std::string sidecar = readFile(captures / "a.vorell.json");

  const auto outcome = save(captures / "shot annotated.png");

  EXPECT_EQ(PictureCopy::notice(outcome),
            (EditorNotice{"Saved as shot annotated.png", EditorNotice::Kind::success, 1.6}));
  EXPECT_EQ(readFile(captures / "a.vorell.json"), sidecar);
  EXPECT_FALSE(document->hasUnkeptChanges());
}

TEST_F(PictureCopySaving, AFailedWriteReportsItsReasonAndLeavesTheNameAsItWas) {
  // A file cannot be renamed over a folder, so the write fails whoever runs the tests, even root,
  // whom permission bits would not stop.
  fs::create_directory(captures / "taken.png");

  const auto outcome = save(captures / "taken.png");

  const auto* failed = std::get_if<PictureCopy::Failed>(&outcome);
  ASSERT_NE(failed, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed->error));
  EXPECT_FALSE(std::get<std::string>(failed->error).empty());
  EXPECT_TRUE(fs::is_directory(captures / "taken.png"));
  EXPECT_EQ(PictureCopy::notice(outcome).kind, EditorNotice::Kind::failure);
}

TEST_F(PictureCopySaving, ACopyEndsWithTheOldFileOrTheNewOneWhateverFails) {
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});

  // Only the destination lies in the folder handed in; the capture stays in the fixture's. The
  // lambda answers with nothing for a finished save and with the notice's text for a failed one.
  VorellTest::expectOldOrNewWhateverFails("copy.png", [this](const fs::path& folder, const TransactionCalls& calls) {
    PictureCopy::Hooks hooks;
    // Hooks keeps just the address, which is enough because calls outlives this save.
    hooks.fileCalls = &calls;
    const auto outcome = save(folder / "copy.png", hooks);
    if (std::holds_alternative<PictureCopy::Saved>(outcome)) return std::optional<std::string>();
    return std::optional<std::string>(PictureCopy::notice(outcome).text);
  });
}

TEST(PictureCopyEncoding, ABlankDocumentIsWrittenAtItsOwnSize) {
  // A blank document is made from a size alone, so drawing and encoding are called one after the
  // other here, without the fixture or a file.
  auto blank = EditorDocument::blank(30, 20);
  blank->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});

  const auto drawn = PictureCopy::representation(*blank);

  ASSERT_TRUE(std::holds_alternative<PictureCopy::Representation>(drawn));
  const auto& picture = std::get<PictureCopy::Representation>(drawn);
  EXPECT_EQ(picture.points, (PictureSize{30, 20}));
  const auto bytes = PictureCopy::encoded(picture, PictureCopy::Format::png);
  ASSERT_TRUE(bytes.has_value());
  const QImage copy = QImage::fromData(*bytes);
  // The scale is divided out rather than assumed: 30 points must come back however many pixels a
  // point is drawn with.
  EXPECT_DOUBLE_EQ(copy.width() / picture.scale(), 30);
}

TEST_F(PictureCopySaving, ARecoveredEditSavedAsACopyReturnsTheCaptureToItsFiles) {
  // Puts another sidecar in place in the middle of apply's own write, so the block mark meets a
  // change made elsewhere and has to be recovered.
  document->afterWriteCheck = [this] {
    // The crop is stored as origin, then size: this one is PictureRect{1, 1, 12, 12}.
    writeFile(captures / "a.vorell.json", R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})");
  };
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});
  // Cleared so that later writes through this document do not bring the foreign sidecar back.
  document->afterWriteCheck = nullptr;
  auto recovered = document->openRecovering(document->inspect());
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(recovered));
  // save and the checks below use the fixture's document, so the recovered one has to take its
  // place.
  document = std::get<std::shared_ptr<EditorDocument>>(recovered);

  const auto outcome = save(captures / "both.png");

  EXPECT_EQ(PictureCopy::notice(outcome), (EditorNotice{savedAsMessage("both.png"), EditorNotice::Kind::success, 4}));
  // The crop written elsewhere applies to the recovered picture: 12 points at scale 2 are 24
  // pixels.
  EXPECT_EQ(decoded(readFile(captures / "both.png")).size(), QSize(24, 24));
  EXPECT_FALSE(document->isReviewingRecovery());
  // With the mark safely in the copy, the capture follows its sidecar again: no marks, and the
  // crop written elsewhere.
  EXPECT_EQ(document->history().current, (PictureEdit{{}, PictureRect{1, 1, 12, 12}}));
}

}  // namespace

namespace {

// Edits that could not be kept because the picture was replaced elsewhere can leave only from
// memory: the copy is the picture as it was opened, with the marks burnt in, and the marks,
// moved with the crop, become the copy's own sidecar.
TEST_F(PictureCopySaving, EditsHeldAfterThePictureWasReplacedLeaveAsACopyWithItsOwnMarks) {
  const struct {
    const char* name;
    std::optional<PictureRect> crop;
    QSize pixels;
  } cases[] = {{"whole.png", std::nullopt, {captureWidth, captureHeight}},
               {"cropped.png", PictureRect{4, 2, 10, 8}, {20, 16}}};
  int second = 0;
  for (const auto& each : cases) {
    // Each row needs a fresh capture, shot 0.png and then shot 1.png, because the row before has
    // replaced its own.
    const fs::path capture = captures / ("shot " + std::to_string(second++) + ".png");
    writeFile(capture, capturedAtScaleTwo());
    auto opened = VorellTest::openedDocument(capture);
    ASSERT_TRUE(opened) << each.name;
    opened->apply(PictureEdit{{blockMark({6, 6, 4, 4})}, each.crop});
    // Takes the capture's path while the document is open. A copy drawn from the disk instead of
    // from memory would be white and of the wrong size.
    QImage other(8, 8, QImage::Format_RGB32);
    other.fill(Qt::white);
    ASSERT_TRUE(other.save(QString::fromStdString(capture.string()), "PNG"));
    // As the editor does once it finds the marks cannot go onto the new picture: held on show.
    opened->addAnnotations({blockMark({12, 8, 4, 4})});
    // Makes sure the row really reaches the held state; otherwise the save below could succeed as
    // an ordinary copy.
    ASSERT_TRUE(PictureCopy::isHeldOnlyInMemory(opened->inspect())) << each.name;

    const auto outcome = PictureCopy::save(*opened, captures / each.name);

    ASSERT_TRUE(std::holds_alternative<PictureCopy::Saved>(outcome))
        << each.name << ": " << PictureCopy::notice(outcome).text;
    const QImage copy = decoded(readFile(captures / each.name)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copy.size(), each.pixels) << each.name;
    // The copy begins at the crop's corner, so it is taken off each position below.
    const PicturePoint corner = each.crop ? PicturePoint{each.crop->x, each.crop->y} : PicturePoint{0, 0};
    EXPECT_EQ(copy.pixel(0, 0), gradient().pixel(static_cast<int>(corner.x * 2), static_cast<int>(corner.y * 2)))
        << each.name << ": the picture as it was opened";
    // Point (13, 9) lies in the second block, which covers 12 to 16 and 8 to 12. It is pixel (26,
    // 18) of the whole copy and ((13 - 4) * 2, (9 - 2) * 2) = (18, 14) of the cropped one.
    EXPECT_NE(copy.pixel(static_cast<int>((13 - corner.x) * 2), static_cast<int>((9 - corner.y) * 2)),
              gradient().pixel(26, 18))
        << each.name << ": the marks burnt in";
    const PictureEdit beside = AnnotationStorage::edit(captures / each.name);
    // One mark came from apply, before the picture was replaced, and one from addAnnotations after
    // it.
    ASSERT_EQ(beside.annotations.size(), 2u) << each.name;
    // 12 in the whole copy, 12 - 4 = 8 in the cropped one.
    EXPECT_EQ(beside.annotations[1]->bounds().x, 12 - corner.x) << each.name;
    // The copy's pixels are cropped already; a crop in its sidecar would cut it a second time.
    EXPECT_EQ(beside.crop, std::nullopt) << each.name;
    EXPECT_TRUE(opened->hasUnkeptChanges()) << each.name << ": the capture's own files are not touched";
  }
}

// The copy still never goes over the capture or a name tied to edits.
TEST_F(PictureCopySaving, EditsHeldOnlyInMemoryAreNotSavedOverTheCaptureOrAnotherCapturesEdits) {
  document->apply(PictureEdit{{blockMark({2, 2, 6, 6})}, std::nullopt});
  writeFile(captures / "b.png", "another capture");
  writeFile(captures / "b.vorell.json", R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})");
  QImage other(8, 8, QImage::Format_RGB32);
  other.fill(Qt::white);
  ASSERT_TRUE(other.save(QString::fromStdString(media.string()), "PNG"));
  document->addAnnotations({blockMark({12, 8, 4, 4})});
  ASSERT_TRUE(PictureCopy::isHeldOnlyInMemory(document->inspect()));
  // Read after the replacement: it is the new picture, not the one that was opened, that the
  // refused save must leave alone.
  const std::string replaced = readFile(media);

  EXPECT_TRUE(std::holds_alternative<PictureCopy::OverCapture>(save(media)));
  EXPECT_TRUE(std::holds_alternative<PictureCopy::NameRefused>(save(captures / "b.png")));

  EXPECT_EQ(readFile(media), replaced);
  EXPECT_EQ(readFile(captures / "b.png"), "another capture");
}

}  // namespace
