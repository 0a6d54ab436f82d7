/*
 * Arranges small capture folders on disk and checks what EditorDocument::open makes of them. The
 * failure table runs one shared test body: a row bends a default folder, the capture's files are
 * held, the document is opened, and the resulting error is compared whole, payload included.
 * Whether a row holds the files before or after its changes decides what it tests, because a
 * capture renamed while held differs from one that had its name from the start. The fixture tests
 * after the table cover documents that open, plus the blank document, and several are the
 * counterpart of a failing row.
 */
#include "VorellCore/Document/EditorDocument.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/EditorErrorPrinting.h"
#include "tests/VorellCore/Document/PictureFiles.h"
#include "tests/VorellCore/Document/RefusingCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

using namespace Vorell;
using VorellTest::RefusingCalls;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The first pair is the origin and the second the size, so this reads as PictureRect{2, 2, 20,
// 20}.
const std::string cropMarks = R"({"annotations":[],"crop":[[2,2],[20,20]],"version":1})";
// Differs from cropMarks in the origin alone: both are readable, so a failure with the two
// together comes from their disagreement.
const std::string otherMarks = R"({"annotations":[],"crop":[[3,3],[20,20]],"version":1})";

// Records a failure with the error's English text and returns null, but does not end the test.
// Callers therefore assert the pointer before they use it.
std::shared_ptr<EditorDocument> opened(const EditorDocument::Opened& result) {
  if (const auto* error = std::get_if<EditorError>(&result)) {
    ADD_FAILURE() << error->errorDescription(InterfaceLanguage::english);
    return nullptr;
  }
  return std::get<std::shared_ptr<EditorDocument>>(result);
}

// Gives nullopt for a document that opened. That equals no expected error, so a row that opens by
// mistake fails its comparison.
std::optional<EditorError> failure(const EditorDocument::Opened& result) {
  if (const auto* error = std::get_if<EditorError>(&result)) return *error;
  return std::nullopt;
}

// A name whose extension is not one, so that its sidecars may also be kept under "shot".
constexpr const char* twoStemName = "shot.p\xC3\xB1g";

// What a row may change before the open. It outlives the call to open, so pointers into it, such
// as the one to calls, stay valid during that call.
struct Situation {
  fs::path folder;
  fs::path media;
  // Left empty unless the row must hold the files before it changes the folder further.
  std::optional<HeldCaptureFiles> files;
  EditorDocument::OpenHooks hooks;
  std::optional<RefusingCalls> calls;
};

struct FailureCase {
  // Becomes part of the test's name, so it must be unique in the table and made of ASCII letters,
  // digits or underscores.
  const char* name;
  std::function<void(Situation&)> arrange;
  EditorError expected;
};

class EditorDocumentOpeningFailure : public ::testing::TestWithParam<FailureCase> {};

// Starts with a valid a.png and no marks, lets the row change that, then opens the capture and
// compares the error. A row may also point media at another file, so the path is read again after
// arrange.
TEST_P(EditorDocumentOpeningFailure, StopsAtTheFirstFailingStepWithItsError) {
  TemporaryFolder folder;
  Situation situation{fs::canonical(folder.path()), fs::canonical(folder.path()) / "a.png", std::nullopt, {}, {}};
  writeFile(situation.media, VorellTest::pngBytes());
  GetParam().arrange(situation);
  // Rows that did not hold the files themselves get them here, after their changes. Holding them
  // earlier would turn a plain starting state into a change made while held.
  if (!situation.files) situation.files.emplace(situation.media);

  const auto result = EditorDocument::open(*situation.files, situation.hooks);

  EXPECT_EQ(failure(result), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EditorDocumentOpeningFailure,
    ::testing::Values(
        FailureCase{"mediaGoneAndNotFound",
                    [](Situation& s) {
                      // Held while the picture still exists, then removed, so the open has to cope
                      // with a file lost in between.
                      s.files.emplace(s.media);
                      fs::remove(s.media);
                    },
                    EditorError::sourceUnavailable()},
        FailureCase{"twoPlacesHoldDifferentBytes",
                    [](Situation& s) {
                      writeFile(s.folder / "a.vorell.json", cropMarks);
                      s.files.emplace(s.media);
                      // The held name was a.png and the current one is b.png, and the marks beside
                      // them differ. With marks under the old name alone the capture opens, as
                      // ARenamedCaptureKeepsItsEditsUnderTheOldNameAndReopensThere shows.
                      fs::rename(s.media, s.folder / "b.png");
                      writeFile(s.folder / "b.vorell.json", otherMarks);
                    },
                    EditorError::uncertainEdits()},
        FailureCase{"anotherPlaceReadsDifferently",
                    [](Situation& s) {
                      writeFile(s.folder / "a.vorell.json", cropMarks);
                      s.files.emplace(s.media);
                      // This name has a second stem, so its marks may also lie under "shot.vorell.json".
                      fs::rename(s.media, s.folder / twoStemName);
                      // Agrees with a.vorell.json on purpose. The disagreement lies in the third
                      // place, so comparing the old name with the new full name would not find it.
                      writeFile(s.folder / (std::string(twoStemName) + ".vorell.json"), cropMarks);
                      writeFile(s.folder / "shot.vorell.json", otherMarks);
                    },
                    EditorError::uncertainEdits()},
        FailureCase{"unreadableMarks", [](Situation& s) { writeFile(s.folder / "a.vorell.json", "{not json"); },
                    EditorError::unreadableMarks("a.vorell.json")},
        FailureCase{"marksOfALaterVersion",
                    [](Situation& s) { writeFile(s.folder / "a.vorell.json", R"({"annotations":[],"version":2})"); },
                    EditorError::marksBeyondThisVersion("a.vorell.json")},
        // A mark this version cannot draw is damage in a file of its own version, a later
        // writer's only in a later one.
        FailureCase{
            "aDamagedMarkOfThisVersion",
            [](Situation& s) { writeFile(s.folder / "a.vorell.json", R"({"annotations":[{"shape":7}],"version":1})"); },
            EditorError::unreadableMarks("a.vorell.json")},
        FailureCase{"anUnknownMarkOfALaterVersion",
                    [](Situation& s) {
                      // Here oldestReader admits version 1, yet the mark cannot be drawn, so the
                      // file is still refused as a later version's and not reported as damaged.
                      writeFile(s.folder / "a.vorell.json",
                                R"({"annotations":[{"shape":7}],"oldestReader":1,"version":2})");
                    },
                    EditorError::marksBeyondThisVersion("a.vorell.json")},
        FailureCase{"marksDifferUnderTwoNames",
                    [](Situation& s) {
                      // The picture has its two-stem name before it is held, so no rename is
                      // involved. The same disagreement then gives keptUnderTwoNames, with the
                      // full name's file first, and not uncertainEdits.
                      fs::remove(s.media);
                      s.media = s.folder / twoStemName;
                      writeFile(s.media, VorellTest::pngBytes());
                      writeFile(s.folder / (std::string(twoStemName) + ".vorell.json"), cropMarks);
                      writeFile(s.folder / "shot.vorell.json", otherMarks);
                    },
                    EditorError::keptUnderTwoNames(std::string(twoStemName) + ".vorell.json", "shot.vorell.json")},
        FailureCase{"notAPicture", [](Situation& s) { writeFile(s.media, "not a picture"); },
                    EditorError::unreadableImage()},
        FailureCase{"aMatroskaVideo",
                    [](Situation& s) {
                      fs::remove(s.media);
                      s.media = s.folder / "clip.mkv";
                      // The length counts nine leading bytes and the eight letters of "matroska":
                      // 17.
                      writeFile(s.media, std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01matroska", 17));
                    },
                    EditorError::notAReadableVideo()},
        FailureCase{
            "aWebMVideoUnderAPictureName",
            [](Situation& s) { writeFile(s.media, std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01webm", 13)); },
            EditorError::notAReadableVideo()},
        FailureCase{"anAVIVideo",
                    [](Situation& s) {
                      fs::remove(s.media);
                      s.media = s.folder / "clip.AVI";
                      writeFile(s.media, "RIFF\x10\0\0\0AVI LIST");
                    },
                    EditorError::notAReadableVideo()},
        FailureCase{"declaredOnePixelTooWide",
                    [](Situation& s) { writeFile(s.media, VorellTest::headerOnlyPng(16385, 16384)); },
                    EditorError::tooLarge(16385, 16384)},
        FailureCase{"declaredOnePixelTooHigh",
                    [](Situation& s) { writeFile(s.media, VorellTest::headerOnlyPng(16384, 16385)); },
                    EditorError::tooLarge(16384, 16385)},
        FailureCase{"mediaStampUnreadable",
                    [](Situation& s) {
                      // Must exist before files, which is given a pointer to it.
                      s.calls.emplace(s.media);
                      s.files.emplace(s.media, HeldCaptureFilesAccess{&*s.calls, &FolderAccess::system()});
                    },
                    EditorError::sourceUnavailable()},
        FailureCase{"mediaReplacedBeforeDecoding",
                    [](Situation& s) {
                      // Runs inside open, after the files were held. Renaming a new file over the
                      // name leaves the held file's own bytes untouched, so the change lies in
                      // which file the name leads to.
                      s.hooks.beforeDecoding = [media = s.media] {
                        writeFile(media.parent_path() / "new.png", VorellTest::pngBytes(41, 30));
                        fs::rename(media.parent_path() / "new.png", media);
                      };
                    },
                    EditorError::mediaChanged()},
        FailureCase{"proofStopped",
                    [](Situation& s) {
                      static std::stop_source stopped;
                      // Requested before the open, so the proof finds the stop already set. A
                      // repeated run requests it again on the same static source, which has no
                      // further effect.
                      stopped.request_stop();
                      s.hooks.proof.stop = stopped.get_token();
                    },
                    EditorError::sourceUnavailable()},
        FailureCase{"mediaTouchedWhileProved",
                    [](Situation& s) {
                      s.hooks.proof.afterChunk = [media = s.media](std::int64_t) {
                        // UTIME_OMIT leaves the access time alone and the second entry sets the
                        // modification time. The bytes stay the same, so a comparison of content
                        // alone would miss this.
                        const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 6}};
                        ::utimensat(AT_FDCWD, media.c_str(), times, 0);
                      };
                    },
                    EditorError::mediaChanged()}),
    [](const auto& row) { return std::string(row.param.name); });

// Gives each test its own folder and the path of a.png in it. The picture is not written here; a
// test that needs one writes it.
class EditorDocumentOpening : public ::testing::Test {
protected:
  // Members are initialised in declaration order, so folder must stay before captures, and
  // captures before media. The canonical path has its symbolic links resolved before tests compare
  // against it.
  EditorDocumentOpening() : captures(fs::canonical(folder.path())), media(captures / "a.png") {}

  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
};

TEST_F(EditorDocumentOpening, TakesItsScaleFromTheResolutionAndItsSizeInPoints) {
  writeFile(media, VorellTest::pictureBytes(40, 30, "PNG", 5669));

  const auto document = opened(EditorDocument::open(HeldCaptureFiles(media)));

  ASSERT_TRUE(document);
  EXPECT_EQ(document->scale(), 2);
  // 40 × 30 pixels at scale 2 make 20 × 15 points.
  EXPECT_EQ(document->size(), (PictureSize{20, 15}));
  EXPECT_EQ(document->url(), media);
  EXPECT_TRUE(document->openedContentProof().has_value());
  EXPECT_TRUE(std::holds_alternative<AnnotationStorage::NoFile>(document->keptReading()));
  EXPECT_TRUE(document->history().current.isEmpty());
}

TEST_F(EditorDocumentOpening, ClampsACropOutsideThePictureWhileTheKeptReadingKeepsIt) {
  writeFile(media, VorellTest::pngBytes(40, 30));
  writeFile(captures / "a.vorell.json", R"({"annotations":[],"crop":[[10,10],[100,100]],"version":1})");

  const auto document = opened(EditorDocument::open(HeldCaptureFiles(media)));

  ASSERT_TRUE(document);
  // From the origin (10, 10), a 40 × 30 picture has 40 - 10 = 30 columns and 30 - 10 = 20 rows
  // left, so the size 100 × 100 becomes 30 × 20.
  EXPECT_EQ(document->history().current.crop, (PictureRect{10, 10, 30, 20}));
  const auto* kept = std::get_if<AnnotationStorage::Read>(&document->keptReading());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->edit.crop, (PictureRect{10, 10, 100, 100}));
  // Clamping is not an edit, so it leaves no step in the history.
  EXPECT_TRUE(document->history().past.empty());
}

TEST_F(EditorDocumentOpening, ALaterVersionThatMayStillBeShownOpensReadOnlyWithoutAProof) {
  writeFile(media, VorellTest::pngBytes());
  writeFile(captures / "a.vorell.json", R"({"annotations":[],"crop":[[2,2],[20,20]],"oldestReader":1,"version":3})");

  const auto document = opened(EditorDocument::open(HeldCaptureFiles(media)));

  ASSERT_TRUE(document);
  EXPECT_TRUE(document->isFromLaterVersion());
  EXPECT_FALSE(document->openedContentProof().has_value());
  EXPECT_EQ(document->history().current.crop, (PictureRect{2, 2, 20, 20}));
}

// The counterpart of marksDifferUnderTwoNames: two sidecars are accepted as long as they agree.
TEST_F(EditorDocumentOpening, TheSameMarksUnderTwoNamesOpen) {
  const auto twoStems = captures / twoStemName;
  writeFile(twoStems, VorellTest::pngBytes());
  writeFile(captures / (std::string(twoStemName) + ".vorell.json"), cropMarks);
  writeFile(captures / "shot.vorell.json", cropMarks);

  const auto document = opened(EditorDocument::open(HeldCaptureFiles(twoStems)));

  ASSERT_TRUE(document);
  EXPECT_EQ(document->history().current.crop, (PictureRect{2, 2, 20, 20}));
}

TEST_F(EditorDocumentOpening, ARenamedCaptureKeepsItsEditsUnderTheOldNameAndReopensThere) {
  writeFile(media, VorellTest::pngBytes());
  writeFile(captures / "a.vorell.json", cropMarks);
  // Held before the rename, which is how the document can know both names.
  HeldCaptureFiles files(media);
  fs::rename(media, captures / "b.png");

  const auto document = opened(EditorDocument::open(files));
  ASSERT_TRUE(document);
  const auto again = opened(document->reopened());

  EXPECT_EQ(document->currentURL(), captures / "b.png");
  // The edits stay tied to a.png although no picture has that name any more, and reopened() still
  // finds a.vorell.json through it.
  EXPECT_EQ(document->editsURL(), media);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->history().current.crop, (PictureRect{2, 2, 20, 20}));
}

TEST_F(EditorDocumentOpening, ABlankDocumentHasItsSizeAndNoFiles) {
  const auto document = EditorDocument::blank(300, 200);

  EXPECT_EQ(document->size(), (PictureSize{300, 200}));
  EXPECT_EQ(document->url(), "/dev/null");
  EXPECT_EQ(document->currentURL(), "/dev/null");
  EXPECT_EQ(document->editsURL(), "/dev/null");
  EXPECT_EQ(document->image().size(), QSize(1, 1));
  EXPECT_FALSE(document->captureFiles().has_value());
  // Blank documents of different sizes share one pixel buffer. constBits() is needed for the
  // comparison, since bits() would detach a shared QImage and give another address.
  EXPECT_EQ(&document->image().constBits()[0], &EditorDocument::blank(1, 1)->image().constBits()[0]);
}

// Decodes a picture of a full gibibyte of pixels; run with VORELL_SLOW_TESTS=1.
TEST_F(EditorDocumentOpening, TheLargestPictureOpens) {
  if (!std::getenv("VORELL_SLOW_TESTS")) GTEST_SKIP() << "set VORELL_SLOW_TESTS=1 to decode 16384 × 16384 pixels";
  {
    // The inner scope frees this image before the open, so the source and the decoded picture are
    // not in memory together.
    QImage image(16384, 16384, QImage::Format_Grayscale8);
    image.fill(0);
    ASSERT_TRUE(image.save(QString::fromStdString(media.string()), "PNG", 100));
  }

  const auto document = opened(EditorDocument::open(HeldCaptureFiles(media)));

  ASSERT_TRUE(document);
  EXPECT_EQ(document->image().size(), QSize(16384, 16384));
}

}  // namespace
