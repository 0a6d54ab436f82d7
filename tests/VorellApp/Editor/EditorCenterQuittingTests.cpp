/*
 * Runs the steps by which an editor holding unkept work lets a quit, a change of capture or a
 * rebuild go ahead. The fixture makes such work by failing the folder listing during one edit, and
 * replaces the presentation of the leave prompt so that tests collect prompts and answer them by
 * hand. The answer then travels from the prompt through EditorCenter to the callback of the quit
 * step. Quit state lives in the center, so a test can go through several quits in a row.
 */
#include "VorellApp/Editor/EditorCenter.h"

#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/SwitchableListing.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Vorell;
using Choice = EditorLeavePrompt::Choice;
using VorellTest::TemporaryFolder;

namespace {

// An assertion that fails here leaves only this function; the test itself goes on without the
// picture.
void savePicture(const std::filesystem::path& path) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(QColor(90, 160, 80));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// Several turns, because serving one event can queue further ones.
void settle() {
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

class EditorCenterQuittingTest : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  EditorCenterQuittingTest() {
    savePicture(first);
    savePicture(second);
    // Registers the prompt with its window but shows nothing, so no dialog blocks the test. The
    // prompt stays open until a test calls finish on it.
    center.recovery.present = [this](const std::shared_ptr<EditorLeavePrompt>& prompt, QWidget* window) {
      prompt->registerWith(window);
      prompts.push_back(prompt);
    };
    center.onQuitWaiting = [this] { ++waitingShown; };
  }
  ~EditorCenterQuittingTest() override {
    // A window left open by a test is closed while the center and the files still exist.
    if (center.editor()) center.editor()->window()->close();
    settle();
  }

  // The capture on show holds an edit only on screen: its folder could not be checked when the
  // edit was made, so the edit stays in memory; the folder is back by now.
  void editWithoutKeeping() {
    // The document is opened with the switchable listing, so listing.failing decides later whether
    // its folder can be checked.
    auto opened = EditorDocument::open(HeldCaptureFiles(first, {&SidecarFile::FileCalls::system(), &listing}));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
    center.open(first, std::get<std::shared_ptr<EditorDocument>>(opened));
    ASSERT_TRUE(center.editor());
    auto document = center.editor()->document();
    document->onNotice = [](const EditorNotice&) {};
    listing.failing = true;
    const SharedAnnotation mark = Annotation(Annotation::Rectangle{{5, 5, 40, 30}}, AnnotationStyle::standard());
    document->apply(PictureEdit{{mark}, std::nullopt});
    listing.failing = false;
    ASSERT_TRUE(document->hasUnkeptChanges());
  }

  // One editor step of a quit, its answer noted.
  void quitStep() {
    // The flag is set first, as the step runs within a pending quit. The second callback runs the
    // next step at once, so the prompt or the answer is there when this returns.
    center.quitPending = true;
    center.beginQuitStep([this](bool goOn) { answers.push_back(goOn); },
                         [](std::function<void()> next) { next(); });
  }

  // Declared first and so destroyed last: the documents held by center keep its address.
  VorellTest::SwitchableListing listing;
  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  std::filesystem::path first = folder / "2026-01-02 03.04.05.png";
  std::filesystem::path second = folder / "2026-01-02 03.04.06.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  EditorCenter center{store, settings};
  std::vector<std::shared_ptr<EditorLeavePrompt>> prompts;
  std::vector<bool> answers;
  int waitingShown = 0;
};

TEST_F(EditorCenterQuittingTest, AQuitWithNothingUnkeptEndsTheEditorStepWithoutAsking) {
  center.open(first);

  quitStep();

  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(center.isPreparingToQuit);
  EXPECT_TRUE(center.isReadyToQuit());
}

TEST_F(EditorCenterQuittingTest, StayEndsTheStepEmptiesTheReviewAndTheNextQuitAsksAgain) {
  editWithoutKeeping();
  EXPECT_FALSE(center.isReadyToQuit());

  quitStep();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(center.hasOpenLeavePrompt());
  prompts.back()->finish(Choice::stay);

  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(center.quitPending);
  EXPECT_FALSE(center.isPreparingToQuit);
  EXPECT_FALSE(center.hasOpenLeavePrompt());
  EXPECT_FALSE(center.quitReview->pictureEdit.has_value());

  // Stay cleared the pending flag and the review, so the second quit starts from nothing and must
  // ask again.
  quitStep();
  ASSERT_EQ(prompts.size(), 2u);
  prompts.back()->finish(Choice::discard);

  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_TRUE(center.isReadyToQuit());
  EXPECT_FALSE(center.holdsUnreviewedWork());
  // The window and its capture stay while the quit goes on.
  EXPECT_EQ(center.editor()->currentURL(), first);
  // Discard during a quit marks the work as reviewed without removing it from the document, so the
  // edit is still there if the quit is given up later.
  EXPECT_TRUE(center.editor()->document()->hasUnkeptChanges());
}

TEST_F(EditorCenterQuittingTest, CancellingTheQuitAnswersThePromptWithStayAndLeavesTheWindowOnItsCapture) {
  editWithoutKeeping();
  quitStep();
  ASSERT_EQ(prompts.size(), 1u);

  center.cancelQuit();

  EXPECT_EQ(prompts[0]->answer(), Choice::stay);
  // Cancelling answers the prompt but not the quit step, whose callback belongs to a quit that no
  // longer exists.
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(center.quitPending);
  EXPECT_EQ(center.editor()->currentURL(), first);
  EXPECT_FALSE(center.editor()->leaving().hasPendingDeparture());
}

TEST_F(EditorCenterQuittingTest, OpeningAnotherCaptureAsksFirstAndDiscardShowsIt) {
  editWithoutKeeping();

  center.open(second);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(center.editor()->currentURL(), first);
  prompts.back()->finish(Choice::discard);

  EXPECT_EQ(center.editor()->currentURL(), second);
  EXPECT_FALSE(center.editor()->document()->hasUnkeptChanges());
}

TEST_F(EditorCenterQuittingTest, ALanguageChangeWhileThePromptIsUpRebuildsOnlyAfterTheAnswer) {
  editWithoutKeeping();
  EditorWindowController* before = center.editor();
  center.open(second);
  ASSERT_EQ(prompts.size(), 1u);

  center.rebuildForInterfaceChange();
  // The rebuild is put off while the prompt refers to this window, and takes place once the answer
  // is in, even when that answer is to stay.
  EXPECT_EQ(center.editor(), before);
  prompts.back()->finish(Choice::stay);
  settle();

  EXPECT_NE(center.editor(), before);
  EXPECT_EQ(center.editor()->currentURL(), first);
  EXPECT_TRUE(center.editor()->document()->hasUnkeptChanges());
}

}  // namespace
