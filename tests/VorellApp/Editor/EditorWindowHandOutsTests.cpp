/*
 * Exercises the ways an editor window hands out its capture: the clipboard, saved copies, the
 * export panel, text reading and the leave prompt. Each test starts from a window opened on a
 * one-colour 400 by 300 picture that already has a block mark stored beside it. The fixture also
 * fills the clipboard and posts a notice with known words, so a test can tell an action that
 * changed them from one that left them alone. Panels and readers are replaced by callbacks, which
 * lets a test answer at once, cancel, or answer after the window has moved on.
 */
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellCore/Canvas/MarksClipboard.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Document/PictureResolution.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Vorell;
using VorellPlatform::SystemPasteboard;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// With one flat colour, any pixel that differs in a flattened copy must come from a mark.
const QColor pictureColour(40, 120, 200);

void savePicture(const fs::path& path, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(pictureColour);
  // A failed ASSERT leaves only this helper; the caller carries on with the failure recorded. PNG
  // is lossless, so the colour can later be compared exactly.
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

SharedAnnotation blockAt(double x) {
  // The block is 40 pixels square with its top at y 20. The fixture's mark at x 20 therefore
  // covers 20 to 60 both ways, and one at x 200 does not touch it.
  return Annotation(Annotation::hidingShape(Annotation::Hiding::block, {x, 20, 40, 40}), AnnotationStyle::standard());
}

std::string lastNotice() {
  const auto& text = NoticeCenter::shared().lastNoticeText();
  return text ? text->toStdString() : std::string();
}

class EditorWindowHandOuts : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // Picture and mark have to be on disk before the controller is built, since it loads them from
  // there. ASSERT cannot be used directly in a constructor, so problems are recorded with
  // EXPECT_FALSE and ADD_FAILURE.
  EditorWindowHandOuts() {
    savePicture(media, 400, 300);
    EXPECT_FALSE(AnnotationStorage::write({mark}, std::nullopt, media));
    std::optional<EditorWindowController::LoadFailure> failure;
    editor = std::make_unique<EditorWindowController>(media, store, settings, nullptr, failure);
    if (failure) ADD_FAILURE() << failureText(*failure);
    SystemPasteboard::general().writeText(QStringLiteral("what the user had copied"));
    NoticeCenter::shared().showNotice(QStringLiteral("before"), NoticeKind::info, MessagePlace::bottom(), 1);
  }

  GlassButton* button(const char* name) const {
    // Finds the button by its Qt object name, so renaming one in the window means changing the
    // tests too.
    return editor->window()->findChild<GlassButton*>(QString::fromLatin1(name));
  }

  // The copy panel answers at once with the name given, or cancels without one.
  void answerExportWith(std::optional<fs::path> answer) {
    // Starts from the standard interaction and replaces only the destination question.
    auto interaction = EditorRecoveryInteraction::standard();
    interaction.destination = [this, answer](const fs::path& capture, bool isVideo, QWidget*,
                                             EditorRecoveryInteraction::Chosen chosen) {
      // Worked out from the path and video flag the window passes in, so checking the name also
      // checks those arguments.
      proposed = EditorRecoveryInteraction::proposedCopyName(capture, isVideo);
      chosen(answer);
    };
    editor->setRecoveryInteraction(interaction);
  }

  // Order matters here: the folders come before the members built from their paths, and the editor
  // comes after the store and settings it is given, so it is destroyed before them.
  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  fs::path media = fs::canonical(folder.path()) / "shot.png";
  SharedAnnotation mark = blockAt(20);
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  std::unique_ptr<EditorWindowController> editor;
  std::optional<QString> proposed;
};

TEST_F(EditorWindowHandOuts, TheCopyButtonPutsTheFlattenedPictureOnTheClipboard) {
  button("vorell.editor.copy")->click();

  const auto png = SystemPasteboard::general().data(QStringLiteral("image/png"), 64 << 20);
  ASSERT_TRUE(png.has_value());
  // Brought back to the format the picture was made in before its colours are compared.
  const QImage copied = QImage::fromData(*png).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(copied.size(), QSize(400, 300));
  // (40, 40) is the centre of the block, while (200, 200) is well outside it.
  EXPECT_NE(copied.pixelColor(40, 40), pictureColour) << "the block mark is burnt in";
  EXPECT_EQ(copied.pixelColor(200, 200), pictureColour);
  // The button hands out a flat picture only; editable marks travel with the canvas copy.
  EXPECT_FALSE(SystemPasteboard::general().data(MarksClipboard::annotationsType(), 1 << 20));
  EXPECT_EQ(lastNotice(), "Copied to the clipboard");
}

TEST_F(EditorWindowHandOuts, TheCanvasCopyCarriesTheSelectedMarksAndSaysNothing) {
  // The copy takes the selected marks, so the selection has to be made first.
  editor->canvas()->model().setSelectedIDs({mark->id()});

  editor->canvas()->model().copy();

  EXPECT_TRUE(SystemPasteboard::general().data(QStringLiteral("image/png"), 64 << 20).has_value());
  const auto marks = SystemPasteboard::general().data(MarksClipboard::annotationsType(), 1 << 20);
  ASSERT_TRUE(marks.has_value());
  const auto decoded = MarksClipboard::decoded(*marks);
  ASSERT_TRUE(decoded && decoded->size() == 1u);
  // The id survives encoding and decoding, so the mark on the clipboard can be matched to the one
  // in the document.
  EXPECT_EQ(decoded->front().id(), mark->id());
  // The fixture's notice is still the last one, so this copy announced nothing.
  EXPECT_EQ(lastNotice(), "before");
}

TEST_F(EditorWindowHandOuts, TextBeingTypedIsCommittedBeforeTheCopy) {
  // Leaves the text in the editing state, not yet a mark of the document, when the button is
  // pressed.
  editor->canvas()->model().beginTextEditing(QStringLiteral("Typed"), AnnotationStyle::standard(), {200, 150});

  button("vorell.editor.copy")->click();

  EXPECT_FALSE(editor->canvas()->model().isEditingText());
  // The fixture's block plus the typed text. The count is read from storage, so the commit has
  // been saved as well as shown.
  EXPECT_EQ(AnnotationStorage::edit(media).annotations.size(), 2u);
  EXPECT_EQ(lastNotice(), "Copied to the clipboard");
}

TEST_F(EditorWindowHandOuts, SaveAsProposesTheAnnotatedNameAndWritesTheChosenCopy) {
  // The suffix differs from the proposed .png and is in capitals; the chosen name is used as it
  // stands, down to the notice.
  const fs::path chosen = media.parent_path() / "copy.JPG";
  answerExportWith(chosen);

  button("vorell.editor.saveAs")->click();

  EXPECT_EQ(proposed, QStringLiteral("shot annotated.png"));
  const QImage written(QString::fromStdString(chosen.string()), "JPEG");
  EXPECT_EQ(written.size(), QSize(400, 300));
  EXPECT_EQ(lastNotice(), "Saved as copy.JPG");
  // The copy has its marks burnt in, so no sidecar is written next to it.
  EXPECT_FALSE(fs::exists(media.parent_path() / "copy.vorell.json"));
}

TEST_F(EditorWindowHandOuts, ACancelledExportWritesNothing) {
  answerExportWith(std::nullopt);
  // Counting the folder's entries catches a stray file under any name, not just the proposed one.
  const auto before = std::distance(fs::directory_iterator(media.parent_path()), fs::directory_iterator());

  editor->handOuts().chooseExport();

  EXPECT_EQ(std::distance(fs::directory_iterator(media.parent_path()), fs::directory_iterator()), before);
  EXPECT_EQ(lastNotice(), "before");
}

TEST_F(EditorWindowHandOuts, AnExportAnsweredAfterAnotherCaptureCameOnShowIsNotDone) {
  const fs::path other = media.parent_path() / "other.png";
  savePicture(other, 200, 100);
  EditorRecoveryInteraction::Chosen answer;
  auto interaction = EditorRecoveryInteraction::standard();
  interaction.destination = [&answer](const fs::path&, bool, QWidget*, EditorRecoveryInteraction::Chosen chosen) {
    // Holds the panel's answer back so that it can arrive after another capture has been loaded.
    answer = std::move(chosen);
  };
  editor->setRecoveryInteraction(interaction);
  editor->handOuts().chooseExport();
  // Loading has to succeed, or the late answer would still belong to the capture on show and the
  // test would prove nothing.
  ASSERT_FALSE(editor->loading().load(other, nullptr, true, false).has_value());

  answer(media.parent_path() / "late.png");

  EXPECT_FALSE(fs::exists(media.parent_path() / "late.png"));
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix and leaves the reason after it open.
  EXPECT_EQ(lastNotice().rfind("Not done: ", 0), 0u) << lastNotice();
}

TEST_F(EditorWindowHandOuts, SavingOverTheCaptureBeepsAndRefuses) {
  // Compared as a difference, so beeps from earlier tests do not matter.
  const auto beeps = systemBeepCount();
  const std::string before = VorellTest::readFile(media);

  // Calls the save directly with the capture's own path, so the refusal has to come from saveCopy
  // and not from a panel.
  const bool saved = editor->handOuts().saveCopy(editor->document(), media);

  EXPECT_FALSE(saved);
  EXPECT_EQ(systemBeepCount(), beeps + 1);
  EXPECT_EQ(VorellTest::readFile(media), before);
  EXPECT_EQ(lastNotice(), "The picture cannot be saved over the original; choose another name");
}

TEST_F(EditorWindowHandOuts, TheSavePanelKeepsItsQuestionBeforeReplacingAFile) {
  // No interaction is replaced here, so the standard one opens its own panel, and the call returns
  // while that panel is still open.
  editor->handOuts().chooseExport();

  auto* panel = editor->window()->findChild<QFileDialog*>(QStringLiteral("copyDestinationPanel"));
  ASSERT_NE(panel, nullptr);
  // Qt asks before replacing a file unless this option is set, so it must stay off.
  EXPECT_FALSE(panel->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  panel->reject();
  // Lets pending events from the rejected panel run before checking that nothing was written.
  QApplication::processEvents();
  EXPECT_FALSE(fs::exists(media.parent_path() / "shot annotated.png"));
}

TEST_F(EditorWindowHandOuts, ReadingTextRunsOnceAtATimeAndShowsWhatWasRead) {
  int asked = 0;
  std::function<void(EditorTextReading::Recognized)> answer;
  std::vector<QString> shown;
  // The reader has to be in place before the button is pressed. It keeps the callback, so the
  // reading stays open until the test answers.
  editor->handOuts().textReading = {[&](const QImage&, std::function<void(EditorTextReading::Recognized)> done) {
                                      ++asked;
                                      answer = std::move(done);
                                    },
                                    [&](const QString& text) { shown.push_back(text); }};

  editor->toolBar().readTextButton()->click();
  // The button state and the notice are noted now because the answer brings the reading to an end
  // and enables the button again.
  const bool disabledWhileReading = !editor->toolBar().readTextButton()->isEnabled();
  const std::string noticeWhileReading = lastNotice();
  // A second request during a reading is dropped: asked stays at 1 and the first callback remains
  // the one to answer.
  editor->handOuts().readText();
  // Calling an empty std::function throws, so a reader that was never asked ends the test here
  // instead.
  ASSERT_TRUE(answer);
  answer(QStringLiteral("Quarterly report"));

  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(disabledWhileReading);
  EXPECT_EQ(noticeWhileReading, "Reading the text…");
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Quarterly report")});
  EXPECT_TRUE(editor->toolBar().readTextButton()->isEnabled());
  EXPECT_FALSE(editor->handOuts().isReadingText());
}

TEST_F(EditorWindowHandOuts, AnUndoWhileReadingKeepsTheTextFromBeingShown) {
  std::function<void(EditorTextReading::Recognized)> answer;
  std::vector<QString> shown;
  editor->handOuts().textReading = {
      [&](const QImage&, std::function<void(EditorTextReading::Recognized)> done) { answer = std::move(done); },
      [&](const QString& text) { shown.push_back(text); }};
  // Adds a second block as an edit, which gives the undo button something to take back while the
  // reader is busy.
  editor->document()->apply(PictureEdit{{mark, blockAt(200)}, std::nullopt});

  editor->handOuts().readText();
  editor->toolBar().undoButton()->click();
  ASSERT_TRUE(answer);
  answer(QStringLiteral("Quarterly report"));

  EXPECT_TRUE(shown.empty());
  // Dropping the text still ends the reading, so neither the busy state nor the working notice may
  // linger.
  EXPECT_FALSE(editor->handOuts().isReadingText());
  EXPECT_FALSE(NoticeCenter::shared().lastNoticeIsWorking());
}

TEST_F(EditorWindowHandOuts, AVideoFileGoesOnTheClipboardAsAFile) {
  const fs::path video = media.parent_path() / "recording.mp4";
  // The contents need not be a playable video, as the clipboard is to receive the file's address
  // and not its data.
  VorellTest::writeFile(video, "video");

  editor->handOuts().copyVideoFileToPasteboard(video);

  const QMimeData* contents = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(contents->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(video.string()))});
  // A clipboard holding a file may offer text as well, so only the user's earlier text is ruled
  // out.
  EXPECT_FALSE(contents->hasText() && contents->text() == QStringLiteral("what the user had copied"));
  EXPECT_EQ(lastNotice(), "Video file copied");
}

TEST_F(EditorWindowHandOuts, TheLeavePromptSavesItsCopyThroughTheWindow) {
  const fs::path destination = media.parent_path() / "kept.png";

  // Goes through the host that the leave prompt uses, and must give the same picture size and
  // notice as a copy saved from the window.
  const bool saved = editor->leaving().host().savePictureCopy(destination);

  EXPECT_TRUE(saved);
  EXPECT_EQ(QImage(QString::fromStdString(destination.string())).size(), QSize(400, 300));
  EXPECT_EQ(lastNotice(), "Saved as kept.png");
}

}  // namespace
