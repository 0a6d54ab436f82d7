/*
 * Takes one video through a whole edit in the workbench: a copied clip is opened as a session, a
 * stretch is cut, undone and redone with keys sent to the timeline, and the edit is saved as a new
 * file. Editing is installed before the session is shown, and loading and saving finish later, so
 * the test waits for each before reading its results.
 */
#include "VorellApp/Editor/VideoWorkbenchEditing.h"

#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Media/VideoExportStaging.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/Editor/VideoCaptureFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Vorell;
using VorellTest::eventually;
namespace fs = std::filesystem;

namespace {

// The events go straight to the widget, so it needs no keyboard focus.
void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(widget, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(widget, &up);
}

// The workbench's own road: a chosen stretch, Delete, Ctrl+Z, Ctrl+Shift+Z and Quick Save Edit.
TEST(VideoWorkbenchEditingTest, TheTimelineKeysCutUndoRedoAndQuickSaveWritesTheCopy) {
  // The checks below compare exact English texts.
  setAppInterfaceLanguage(InterfaceLanguage::english);
  VorellTest::TemporaryFolder folder;
  // Links in the temporary path are resolved first, so that the saved path can be compared as it
  // stands.
  const auto base = fs::canonical(folder.path());
  const auto media = base / "2025-01-02 10.11.12.mp4";
  fs::copy_file(VorellTest::minuteClip(), media);
  VideoWorkbench workbench;
  std::vector<QString> told;
  std::vector<fs::path> saved;
  workbench.onTell = [&](const QString& text, NoticeKind, const MessagePlace&, double) { told.push_back(text); };
  workbench.onSaved = [&](const fs::path& url) { saved.push_back(url); };
  workbench.views().timeline()->resize(652, 68);
  installVideoEditing(workbench);
  auto found = workbench.shelf().sessionFor(media);
  ASSERT_TRUE(std::holds_alternative<VideoWorkbench::SessionPointer>(found));
  const auto session = std::get<VideoWorkbench::SessionPointer>(found);
  workbench.show(session, true);
  ASSERT_TRUE(eventually([&] { return session->hasPicture() && session->isProven(); }, 60000));
  auto* timeline = workbench.views().timeline();
  timeline->setPosition(20);
  timeline->setSelection(VideoEdit::Stretch{20, 22});

  press(timeline, Qt::Key_Delete);
  const VideoEdit cut{{{20, 22}}, false};
  EXPECT_EQ(session->currentEdit(), cut);
  EXPECT_EQ(timeline->position(), 20);
  press(timeline, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(session->currentEdit().isOriginal());
  press(timeline, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(session->currentEdit(), cut);

  ASSERT_TRUE(workbench.savePressed);
  workbench.savePressed();
  // No events are processed in between, so the title must change within savePressed itself.
  EXPECT_EQ(workbench.toolBar().saveButton()->title().trimmed(), QStringLiteral("Saving…"));

  ASSERT_TRUE(eventually([&] { return !saved.empty(); }, 120000));
  EXPECT_EQ(saved.front(), base / "2025-01-02 10.11.12 edited.mp4");
  EXPECT_EQ(told.back(), QStringLiteral("Saved as a new video: 2025-01-02 10.11.12 edited.mp4"));
  // The controls and the player follow the edit the original holds now.
  EXPECT_FALSE(workbench.isSaving());
  EXPECT_EQ(workbench.toolBar().saveButton()->title().trimmed(), QStringLiteral("Quick Save Edit"));
  EXPECT_TRUE(session->currentEdit().isOriginal());
  EXPECT_TRUE(workbench.playback().isCurrent());
  // The playhead stood at the cut, at 20. With the 2 s stretch back in the original, it stands at
  // the stretch's far side, 20 + 2.
  EXPECT_EQ(timeline->position(), 22);
  // Export work must be over before the temporary folder goes out of scope.
  ASSERT_TRUE(eventually([] { return !VorellPlatform::VideoExportStaging::Activity::shared().isBusy(); }));
}

}  // namespace
