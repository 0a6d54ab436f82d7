#include "VorellApp/Editor/EditorCenter.h"

#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellApp/Library/CaptureChanges.h"
#include "VorellApp/Shell/OpenWindowCount.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

void savePicture(const std::filesystem::path& path) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(QColor(90, 160, 80));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

void writeMarks(const std::filesystem::path& media, int arrows) {
  std::vector<SharedAnnotation> marks;
  for (int index = 0; index < arrows; ++index) {
    marks.emplace_back(Annotation(Annotation::Arrow{{10.0 + index, 10}, {100, 90}}, AnnotationStyle::standard()));
  }
  ASSERT_FALSE(AnnotationStorage::write(marks, std::nullopt, media));
}

void settle() {
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

std::string lastNotice() {
  return NoticeCenter::shared().lastNoticeText().value_or(QString()).toStdString();
}

class EditorCenterTest : public ::testing::Test {
protected:
  EditorCenterTest() {
    savePicture(first);
    savePicture(second);
    center.onQuitWaiting = [this] { ++waitingShown; };
  }
  ~EditorCenterTest() override {
    if (center.editor() && center.editor()->window()->isVisible()) center.editor()->window()->close();
    settle();
  }

  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  std::filesystem::path first = folder / "2026-01-02 03.04.05.png";
  std::filesystem::path second = folder / "2026-01-02 03.04.06.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  EditorCenter center{store, settings};
  int waitingShown = 0;
};

TEST_F(EditorCenterTest, OpeningWhileAQuitIsUnderWayShowsWhatItWaitsForAndOpensNothing) {
  center.quitPending = true;
  std::optional<bool> transferred;

  center.open(first);
  center.openTransferred(first, nullptr, [&](bool took) { transferred = took; });

  EXPECT_EQ(center.editor(), nullptr);
  EXPECT_EQ(waitingShown, 2);
  EXPECT_EQ(transferred, false);
  EXPECT_FALSE(center.showEditor());
  EXPECT_EQ(waitingShown, 3);
  EXPECT_EQ(center.editor(), nullptr);
}

TEST_F(EditorCenterTest, ClosingAndOpeningAgainReusesTheWindowAndCountsItOnce) {
  const int before = openWindowCount();

  center.open(first);
  EditorWindowController* made = center.editor();
  ASSERT_TRUE(made);
  EXPECT_TRUE(center.isOpen());
  EXPECT_EQ(openWindowCount(), before + 1);
  made->window()->close();
  settle();
  EXPECT_FALSE(center.isOpen());
  EXPECT_EQ(openWindowCount(), before);
  center.open(second);
  center.open(first);

  EXPECT_EQ(center.editor(), made);
  EXPECT_EQ(openWindowCount(), before + 1);
  EXPECT_EQ(made->currentURL(), first);
  EXPECT_TRUE(made->window()->isVisible());
}

TEST_F(EditorCenterTest, ShowEditorOpensTheMostRecentCaptureAndIsFalseOnAnEmptyFolder) {
  TemporaryFolder empty;
  CaptureStore none(empty.path());
  EditorCenter nothing(none, settings);

  EXPECT_FALSE(nothing.showEditor());
  EXPECT_EQ(nothing.editor(), nullptr);

  ASSERT_TRUE(center.showEditor());
  ASSERT_TRUE(center.editor());
  EXPECT_TRUE(center.editor()->currentURL().has_value());
}

TEST_F(EditorCenterTest, AVideoIsAnsweredWithAnOpenFailure) {
  const auto video = folder / "clip.mp4";
  std::ofstream(video) << "not really a video";
  const InterfaceLanguageOverride english(InterfaceLanguage::english);

  center.open(video);

  EXPECT_EQ(center.editor(), nullptr);
  EXPECT_EQ(lastNotice(), "Cannot open clip.mp4: this version of the editor does not open videos yet");
}

TEST_F(EditorCenterTest, AskingForTheCaptureOnShowLooksAtItsFilesAgain) {
  writeMarks(first, 1);
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  const CanvasView* canvas = editor->canvas();
  NoticeCenter::shared().showNotice(QStringLiteral("marker"), NoticeKind::info, MessagePlace::bottom(), 1);

  // As held: nothing is reopened and nothing is said.
  center.open(first);
  EXPECT_EQ(editor->canvas(), canvas);
  EXPECT_EQ(lastNotice(), "marker");

  // Changed elsewhere with nothing unkept: opened again from the files, and said so.
  writeMarks(first, 3);
  center.open(first);
  EXPECT_NE(editor->canvas(), canvas);
  EXPECT_EQ(editor->canvas()->model().shown().size(), 3u);
  EXPECT_EQ(lastNotice(), EditorError::changedElsewhere().errorDescription(currentInterfaceLanguage()));
}

TEST_F(EditorCenterTest, EveryKeptChangePostsTheCaptureChange) {
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  std::vector<CaptureChange> changes;
  const auto connection = QObject::connect(&CaptureChanges::shared(), &CaptureChanges::captureChanged,
                                           [&](const CaptureChange& change) { changes.push_back(change); });
  PictureEdit edit = editor->document()->history().current;
  edit.annotations.emplace_back(Annotation(Annotation::Arrow{{5, 5}, {50, 50}}, AnnotationStyle::standard()));

  editor->document()->apply(edit);
  editor->undo();
  QObject::disconnect(connection);

  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.front().url, first);
  EXPECT_EQ(changes.front().identity, fileIdentity(first));
  EXPECT_TRUE(editor->document()->history().current.annotations.empty());
}

TEST_F(EditorCenterTest, TheWindowListsItsCaptureAmongTheOpenCaptures) {
  center.open(first);
  ASSERT_TRUE(center.editor());

  const auto open = OpenCaptures::shared().capturesOf(first);

  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open.front().isEdited);
  EXPECT_TRUE(OpenCaptures::shared().capturesOf(second).empty());
}

TEST_F(EditorCenterTest, ARebuildCarriesTheCaptureToolZoomAndPlaceToANewWindow) {
  center.open(first);
  EditorWindowController* old = center.editor();
  ASSERT_TRUE(old);
  old->toolButton(CanvasTool::pen)->click();
  old->zoom().setZoom(2);
  old->window()->setGeometry(30, 40, static_cast<int>(old->minimumContentWidth()) + 20, 700);
  const QRect frame = old->window()->geometry();
  const std::shared_ptr<EditorDocument> document = old->document();
  const int count = openWindowCount();

  center.rebuildForInterfaceChange();
  settle();

  EditorWindowController* rebuilt = center.editor();
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt, old);
  EXPECT_EQ(rebuilt->document(), document);
  EXPECT_EQ(rebuilt->canvas()->model().tool(), CanvasTool::pen);
  EXPECT_DOUBLE_EQ(rebuilt->scrollView()->magnification(), 2);
  EXPECT_EQ(rebuilt->window()->geometry(), frame);
  EXPECT_TRUE(rebuilt->window()->isVisible());
  EXPECT_EQ(openWindowCount(), count);
  // Marks drawn in the new window still reach the sidecar.
  PictureEdit edit = document->history().current;
  edit.annotations.emplace_back(Annotation(Annotation::Arrow{{5, 5}, {50, 50}}, AnnotationStyle::standard()));
  rebuilt->canvas()->model().document().apply(edit);
  EXPECT_EQ(AnnotationStorage::edit(first).annotations.size(), 1u);
  EXPECT_EQ(rebuilt->canvas()->model().shown().size(), 1u);
}

TEST_F(EditorCenterTest, MenuCommandsFollowWhatIsOnShow) {
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  editor->refreshHistory();

  EXPECT_TRUE(editor->validateCommand(QStringLiteral("zoomIn")));
  EXPECT_FALSE(editor->validateCommand(QStringLiteral("undo")));
  // The strip lists the newest first: the first capture is the older one.
  EXPECT_FALSE(editor->validateCommand(QStringLiteral("showNextCapture")));
  EXPECT_TRUE(editor->validateCommand(QStringLiteral("showPreviousCapture")));
  editor->clearShownCapture();
  EXPECT_FALSE(editor->validateCommand(QStringLiteral("zoomIn")));
  EXPECT_FALSE(editor->validateCommand(QStringLiteral("zoomToFit")));
}

}  // namespace
