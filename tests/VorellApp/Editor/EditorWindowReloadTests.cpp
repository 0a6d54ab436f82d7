/*
 * Opens an editor window on a picture in a temporary folder and checks what it does when another
 * process replaces the sidecar beside that picture. The fixture supplies the picture, the store
 * and a record of posted CaptureChange values. Most tests open the window first and rewrite the
 * sidecar second, so the document in memory is out of date. Then an edit, an activation or a
 * leaving host gives the window its cue, and the document is expected to be a new one carrying the
 * other program's crop. The remaining tests cover the availability retry around closing and the
 * refusal to edit a newer format.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Library/CaptureChanges.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/OtherProgram.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace Vorell;
using VorellTest::rewriteInAnotherProcess;
using VorellTest::TemporaryFolder;

namespace {

// Holds a crop and no marks, so a mark found after a reload can have come from the window alone.
// The crop reads back as PictureRect{10, 10, 120, 90}, the numbers in the same order.
const std::string otherCrop = R"({"annotations":[],"crop":[[10,10],[120,90]],"version":1})";

// The editor window showing a capture on disk while another program works on its files.
class EditorWindowReloadTest : public ::testing::Test {
protected:
  // Notices are compared with English wording below, so the language is fixed before the other
  // members and the constructor body run.
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // Runs after the member initialisers, so media already has its path. EXPECT is used because
  // gtest's ASSERT macros return from the function and cannot stand in a constructor. Tying the
  // connection to listener ends it with the fixture; the shared CaptureChanges object would
  // otherwise keep a callback holding a dead this.
  EditorWindowReloadTest() {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    EXPECT_TRUE(picture.save(QString::fromStdString(media.string()), "PNG"));
    QObject::connect(&CaptureChanges::shared(), &CaptureChanges::captureChanged, &listener,
                     [this](const CaptureChange& change) { posted.push_back(change); });
  }

  // Load failures arrive through the out parameter rather than an exception. They are recorded
  // here and turned into null, which is why each caller asserts the pointer before using it.
  std::unique_ptr<EditorWindowController> open() {
    std::optional<EditorWindowController::LoadFailure> failure;
    auto window = std::make_unique<EditorWindowController>(media, store, settings, nullptr, failure);
    if (failure) {
      ADD_FAILURE() << failureText(*failure);
      return nullptr;
    }
    return window;
  }

  // The user draws a mark: the canvas hands the document the whole edit with it appended.
  static void draw(EditorWindowController& editor, const SharedAnnotation& mark) {
    // A copy of the edit this document holds, not of what is on disk. After a rewrite elsewhere it
    // is therefore stale, which is the situation the first test needs.
    PictureEdit edit = editor.document()->history().current;
    edit.annotations.push_back(mark);
    editor.document()->apply(edit);
  }

  // Gives nullopt when no notice has been shown, so a missing notice fails a comparison instead of
  // being dereferenced.
  static std::optional<std::string> lastNotice() {
    const auto& text = NoticeCenter::shared().lastNoticeText();
    return text ? std::optional(text->toStdString()) : std::nullopt;
  }

  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  // Declaration order matters here: the path needs folder, and sidecar on the next line is worked
  // out from this path.
  std::filesystem::path media = folder / "2026-01-02 03.04.05.png";
  std::filesystem::path sidecar = AnnotationStorage::sidecarURL(media);
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  QObject listener;
  std::vector<CaptureChange> posted;
};

// The mark is applied to a document that knows nothing of the new crop. The result must hold both
// sides: the mark from this window and the crop from the other program, in memory and on disk
// alike.
TEST_F(EditorWindowReloadTest, ASidecarRewrittenElsewhereIsReopenedOnShowWithTheMarkJustDrawn) {
  auto editor = open();
  ASSERT_TRUE(editor);
  const auto before = editor->document();
  // Done after opening; a rewrite before it would simply be read as the capture's first state.
  rewriteInAnotherProcess(sidecar, otherCrop);
  const SharedAnnotation mark = Annotation(Annotation::Rectangle{{30, 30, 50, 40}}, AnnotationStyle::standard());

  draw(*editor, mark);
  // Lets queued work run, since the reopening is expected to be complete only once pending events
  // are handled.
  QCoreApplication::processEvents();

  ASSERT_NE(editor->document(), before);
  const PictureEdit expected{{mark}, PictureRect{10, 10, 120, 90}};
  EXPECT_EQ(editor->document()->history().current, expected);
  EXPECT_EQ(AnnotationStorage::reading(media), AnnotationStorage::Reading(AnnotationStorage::Read{expected}));
  EXPECT_EQ(editor->canvas()->model().shown().size(), 1u);
  EXPECT_EQ(lastNotice(), ChangesElsewhere::marksPutBackText());
  // Exactly one reload: putting the mark back must not look like another foreign change and start
  // a second one.
  EXPECT_EQ(editor->changesElsewhere().reloadRevision(), 1u);
  // The refused drawing and the drawing put back: one notification each.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted.back().url, media);
  // The last change still carries the identity of the document opened first, although a new
  // document has replaced it by now.
  EXPECT_EQ(posted.back().identity, before->openedIdentity());
}

// Nothing is edited here, so activation alone has to find the change. The canvas must also be left
// open for editing after the swap.
TEST_F(EditorWindowReloadTest, TheWindowBecomingActiveNoticesAChangeMadeWhileItWasAway) {
  auto editor = open();
  ASSERT_TRUE(editor);
  const auto before = editor->document();
  rewriteInAnotherProcess(sidecar, otherCrop);

  editor->windowActivated();
  QCoreApplication::processEvents();

  ASSERT_NE(editor->document(), before);
  EXPECT_EQ(editor->document()->crop(), (PictureRect{10, 10, 120, 90}));
  EXPECT_FALSE(editor->canvas()->model().isLocked());
}

// Each state is stored in a bool as soon as it is reached, because the following calls change it.
// The middle one covers two rules at once: it would be true if closing left the old retry running
// or if a new one could start while closed.
TEST_F(EditorWindowReloadTest, ClosingTheWindowStopsTheRetryAndStartsNoOtherUntilItShowsACaptureAgain) {
  auto editor = open();
  ASSERT_TRUE(editor);
  editor->changesElsewhere().scheduleAvailabilityRetry();
  const bool ranBeforeClosing = editor->changesElsewhere().availabilityRetryIsRunning();

  editor->windowClosing();
  editor->changesElsewhere().scheduleAvailabilityRetry();
  const bool ranWhileClosed = editor->changesElsewhere().availabilityRetryIsRunning();
  editor->loading().showAgain();
  editor->changesElsewhere().scheduleAvailabilityRetry();

  EXPECT_TRUE(ranBeforeClosing);
  EXPECT_FALSE(ranWhileClosed);
  EXPECT_TRUE(editor->changesElsewhere().availabilityRetryIsRunning());
}

TEST_F(EditorWindowReloadTest, AnEditRefusedOnAPictureFromALaterVersionIsExplained) {
  // Written before opening, so the window meets the newer format at load rather than as a change
  // made elsewhere.
  VorellTest::writeFile(sidecar, R"({"annotations":[],"oldestReader":1,"version":2})");
  auto editor = open();
  ASSERT_TRUE(editor);
  // The same text was shown when the picture opened; a notice in between tells them apart.
  showNotice(QStringLiteral("opened"), NoticeKind::info, MessagePlace::bottom(), 1);

  editor->canvas()->model().keepWholePicture();

  EXPECT_EQ(lastNotice(),
            "This picture was marked up with a newer Vorell. This one leaves it as it is, so as not to write over "
            "those marks; it can still be copied and saved elsewhere.");
}

TEST_F(EditorWindowReloadTest, LeavingACaptureTakesThePendingReloadUpAndStartsTheRetry) {
  auto editor = open();
  ASSERT_TRUE(editor);
  rewriteInAnotherProcess(sidecar, otherCrop);
  // Reports the changed standing directly, so a reload is pending without an edit or an activation
  // having taken it up.
  editor->changesElsewhere().noteStanding(HeldCapture::Standing::changedElsewhere, media, {}, false);
  const EditorLeaving::Host& host = editor->leaving().host();

  // No events are processed between this call and the checks, so the reload must be finished when
  // the call returns.
  const bool settled = host.applyPendingReload();
  host.startAvailabilityRetry();

  EXPECT_TRUE(settled);
  EXPECT_EQ(editor->changesElsewhere().reloadRevision(), 1u);
  EXPECT_EQ(editor->changesElsewhere().pendingReload(), nullptr);
  EXPECT_EQ(editor->document()->crop(), (PictureRect{10, 10, 120, 90}));
  EXPECT_TRUE(editor->changesElsewhere().availabilityRetryIsRunning());
}

}  // namespace
