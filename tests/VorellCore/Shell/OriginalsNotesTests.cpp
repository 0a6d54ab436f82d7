/*
 * Checks the notes that warn a user, on the way to the file manager, that the original files there
 * lack the edits made in Vorell. The tests lay out media and sidecars in a temporary folder, and
 * where needed report captures as open through the shared OpenCaptures. They then ask for the note
 * on one capture or on a whole folder and compare its words. Sidecars and open captures must be in
 * place before the note is asked for, and so must the language override, since the wording depends
 * on it.
 */
#include "VorellCore/Shell/OriginalsNotes.h"

#include "tests/Support/CaseName.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Vorell;
using Kind = CaptureItem::Kind;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// A marks file with a single arrow, well formed so that it counts as edits. The rows for
// unreadable edits use a lone brace instead, which is no complete JSON.
const std::string arrowDocument =
    R"({"version":1,"annotations":[{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","shape":{"arrow":{"from":[1,2],"to":[3,4]}},)"
    R"("style":{"color":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"fontSize":20}}]})";

// The outcomes a row can expect: no note, or one of two degrees of difference for each kind of
// capture.
enum class Note { none, pictureEdited, videoEdited, pictureUnreadable, videoUnreadable };

// Words only the one note has.
const char* wordsOf(Note note) {
  switch (note) {
    case Note::none:
      return "";
    case Note::pictureEdited:
      return "the original picture, without the edits made in Vorell";
    case Note::videoEdited:
      return "the original video, without the edits made in Vorell";
    case Note::pictureUnreadable:
      return "edits kept beside it, which may hide parts of it.";
    case Note::videoUnreadable:
      return "edits kept beside it, which may leave out parts of it or its sound.";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new Note is added without its words.
  return "";
}

// One capture reported as open. The path is left out because the test fills in the row's own media
// when it builds the list.
struct Open {
  Kind kind;
  bool isEdited;
};

struct NoteCase {
  const char* name;
  std::string media;
  // Name and contents of each file written beside the media. The part before the suffix has to
  // equal the stem of the media for the file to belong to it.
  std::vector<std::pair<std::string, std::string>> sidecars;
  std::vector<Open> opens;
  Note expected;
};

class OriginalsNoteTest : public ::testing::TestWithParam<NoteCase> {};

// The kind with the greater difference wins, and unreadable edits outrank known ones. On a tie the
// kind that is open wins; if both or neither are open, these rows, all with a .png name, expect
// the picture.
TEST_P(OriginalsNoteTest, SpeaksOfTheKindWithTheGreatestDifference) {
  const NoteCase& row = GetParam();
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  TemporaryFolder folder;
  // The contents are neither a picture nor a video, so the outcome rests on names, sidecars and
  // open captures.
  writeFile(folder / row.media, "media");
  for (const auto& [name, contents] : row.sidecars) writeFile(folder / name, contents);
  std::vector<OpenCapture> opens;
  for (const Open& open : row.opens) opens.push_back({folder / row.media, open.kind, open.isEdited});
  // The provider has to be added before the note is asked for, or the open captures of the row
  // would not count. It holds its own copy of the list.
  auto place = OpenCaptures::shared().add([opens] { return opens; });

  const auto note = finderOriginalsNote(folder / row.media);

  if (row.expected == Note::none) {
    // The message after << is evaluated only when the check fails, that is when a note exists, so
    // the dereference does not touch an empty optional.
    EXPECT_FALSE(note.has_value()) << note->toStdString();
    return;
  }
  ASSERT_TRUE(note.has_value());
  EXPECT_TRUE(note->contains(QString::fromUtf8(wordsOf(row.expected)))) << note->toStdString();
  EXPECT_TRUE(note->startsWith(QStringLiteral("In the file manager is"))) << note->toStdString();
  // The function is named after the Finder, but the text shown to the user must speak of the file
  // manager.
  EXPECT_FALSE(note->contains(QStringLiteral("Finder")));
}

// In unreadableBeatsEdited the picture has readable marks and the video a broken sidecar, so the
// video's note is expected although the name is a picture's. In tieSpeaksOfTheOpenKind both
// sidecars are broken, and the open video decides.
INSTANTIATE_TEST_SUITE_P(
    Captures, OriginalsNoteTest,
    ::testing::Values(
        NoteCase{"untouchedPicture", "p.png", {}, {}, Note::none},
        NoteCase{"pictureWithMarks", "p.png", {{"p.vorell.json", arrowDocument}}, {}, Note::pictureEdited},
        NoteCase{"pictureOpenWithEdits", "p.png", {}, {{Kind::image, true}}, Note::pictureEdited},
        NoteCase{"pictureOpenUnedited", "p.png", {}, {{Kind::image, false}}, Note::none},
        NoteCase{"pictureMarksUnreadable", "p.png", {{"p.vorell.json", "{"}}, {}, Note::pictureUnreadable},
        NoteCase{
            "videoWithoutSound", "v.mp4", {{"v.vorell-video.json", R"({"removesSound":true})"}}, {}, Note::videoEdited},
        NoteCase{"videoCutsUnreadable", "v.mp4", {{"v.vorell-video.json", "{"}}, {}, Note::videoUnreadable},
        // A picture name opened as a video: the open kind is considered too, and its difference is greater.
        NoteCase{"openAsVideoWithEdits", "v.png", {}, {{Kind::video, true}}, Note::videoEdited},
        NoteCase{"unreadableBeatsEdited",
                 "p.png",
                 {{"p.vorell.json", arrowDocument}, {"p.vorell-video.json", "{"}},
                 {{Kind::video, false}},
                 Note::videoUnreadable},
        NoteCase{"tieSpeaksOfTheOpenKind",
                 "p.png",
                 {{"p.vorell.json", "{"}, {"p.vorell-video.json", "{"}},
                 {{Kind::video, false}},
                 Note::videoUnreadable},
        NoteCase{"tieWithBothOpenSpeaksOfThePicture",
                 "p.png",
                 {{"p.vorell.json", "{"}, {"p.vorell-video.json", "{"}},
                 {{Kind::video, false}, {Kind::image, false}},
                 Note::pictureUnreadable},
        NoteCase{"tieWithNeitherOpenIsThePictureByName",
                 "p.png",
                 {{"p.vorell.json", "{"}, {"p.vorell-video.json", "{"}},
                 {},
                 Note::pictureUnreadable},
        NoteCase{"bothEditedSpeaksOfThePicture",
                 "p.png",
                 {},
                 {{Kind::video, true}, {Kind::image, true}},
                 Note::pictureEdited}),
    VorellTest::CaseName{});

// Asking for a note must not use it up: the second call has to give the same text as the first.
TEST(OriginalsNoteTest, TheSameCaptureGetsItsNoteEveryTime) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  TemporaryFolder folder;
  writeFile(folder / "p.png", "media");
  writeFile(folder / "p.vorell.json", arrowDocument);

  const auto first = finderOriginalsNote(folder / "p.png");
  const auto second = finderOriginalsNote(folder / "p.png");

  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, second);
}

TEST(FolderNoteTest, ShowsWhenASidecarOrAnOpenEditedCaptureLiesInTheFolder) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "plain");
  std::filesystem::create_directories(folder / "marked");
  std::filesystem::create_directories(folder / "open");
  writeFile(folder / "plain" / "a.png", "media");
  writeFile(folder / "marked" / "a.png", "media");
  writeFile(folder / "marked" / "a.vorell.json", arrowDocument);
  writeFile(folder / "open" / "a.png", "media");
  // The lambda refers to folder instead of copying it. That holds because folder is declared
  // before place and so is destroyed after it.
  auto place = OpenCaptures::shared().add([&folder] {
    return std::vector<OpenCapture>{{folder / "open" / "a.png", Kind::image, true}};
  });

  const auto plain = finderFolderNote(folder / "plain");
  const auto marked = finderFolderNote(folder / "marked");
  const auto open = finderFolderNote(folder / "open");

  EXPECT_FALSE(plain.has_value());
  ASSERT_TRUE(marked.has_value());
  // Compared word for word, since the folder note has one wording that covers pictures and videos
  // alike.
  EXPECT_EQ(marked->toStdString(),
            "In the file manager are the original files. Any edits made in Vorell are not in them: whatever was "
            "hidden can still be seen or heard.");
  // An edit known only from an open capture gives the same note as a sidecar on disk. Comparing
  // the optionals also fails if the note for the open folder is absent.
  EXPECT_EQ(open, marked);
}

TEST(FolderNoteTest, TheFailureSpeaksOfTheFileManagerInEveryLanguage) {
  for (auto language : {InterfaceLanguage::english, InterfaceLanguage::traditionalChinese, InterfaceLanguage::german}) {
    // Lives for one pass of the loop, so each override has ended before the next language is
    // chosen.
    InterfaceLanguageOverride chosen(language);

    const QString text = folderNotOpenedText();

    EXPECT_FALSE(text.contains(QStringLiteral("Finder"))) << text.toStdString();
  }
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  EXPECT_EQ(folderNotOpenedText().toStdString(), "The folder could not be opened in the file manager");
}

}  // namespace
