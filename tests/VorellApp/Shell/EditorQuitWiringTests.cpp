/*
 * Checks that quitting and trashing through the real application delegate first ask the editor
 * about an edit that could not be kept. The fixture opens a document, makes the folder listing
 * fail while an edit is applied, and replaces the terminate, trash and prompt hooks with
 * recorders. A test then requests a quit or a trash, lets events run where needed, answers the
 * recorded prompt and looks at what followed. A separate test moves a file for real and checks
 * which capture the editor turns to.
 */
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/SwitchableListing.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

using namespace Vorell;
using Choice = EditorLeavePrompt::Choice;

namespace {

// Several rounds, because handling one event may post another that only a later round delivers.
void turns(int count = 10) {
  for (int turn = 0; turn < count; ++turn) QApplication::processEvents();
}

// The application's own delegate and parts, with the editor holding an edit that could not be
// kept: what the quit and the Trash ask of the editor goes through the editor centre.
class EditorQuitWiringTest : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  EditorQuitWiringTest() {
    settings.setCapturesFolder(captures.path());
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(90, 160, 80));
    // Fatal assertions cannot be used in a constructor, so the set-up checks here are EXPECTs and
    // the body runs on after a failure.
    EXPECT_TRUE(picture.save(QString::fromStdString(media.string()), "PNG"));
    // Counts instead of ending the process, which would take the test run with it.
    delegate.quitting().terminateApplication = [this] { ++terminated; };
    // Reports success but leaves the file where it is, so the same capture can be trashed twice in
    // one test.
    delegate.trashing().trashMover = [this](const CaptureItem& item) {
      moved.push_back(item.url);
      return std::variant<std::vector<std::filesystem::path>, TrashError>(std::vector<std::filesystem::path>{item.url});
    };
    EditorCenter& center = static_cast<AppParts&>(delegate.parts()).editors();
    // The prompt is kept instead of being answered, so a test can look at the state while the
    // question is open and call finish when it chooses.
    center.recovery.present = [this](const std::shared_ptr<EditorLeavePrompt>& prompt, QWidget* window) {
      prompt->registerWith(window);
      prompts.push_back(prompt);
    };
    // The document gets the real file calls but a listing the test can make fail. It is handed a
    // pointer to that listing, which is declared before the document and so outlives it.
    auto opened = EditorDocument::open(HeldCaptureFiles(media, {&FileCalls::system(), &listing}));
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
    document = std::get<std::shared_ptr<EditorDocument>>(opened);
    document->onNotice = [](const EditorNotice&) {};
    center.open(media, document);
    // The listing fails only while the edit is applied. That leaves the edit unkept, and turning
    // it back on afterwards means later steps meet a working folder.
    listing.failing = true;
    document->apply(
        PictureEdit{{Annotation(Annotation::Rectangle{{5, 5, 40, 30}}, AnnotationStyle::standard())}, std::nullopt});
    listing.failing = false;
  }
  // The windows are closed and their events run while the delegate, settings and folders still
  // exist; the members are destroyed only after this body.
  ~EditorQuitWiringTest() override {
    delegate.quitting().quitWaiting().close();
    if (auto* editor = static_cast<AppParts&>(delegate.parts()).editors().editor()) editor->window()->close();
    turns();
  }

  VorellTest::SwitchableListing listing;
  VorellTest::TemporaryFolder captures;
  VorellTest::TemporaryFolder settingsFolder;
  std::filesystem::path media = captures / "2026-01-02 03.04.05.png";
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  AppDelegate delegate{settings};
  std::shared_ptr<EditorDocument> document;
  std::vector<std::shared_ptr<EditorLeavePrompt>> prompts;
  std::vector<std::filesystem::path> moved;
  int terminated = 0;
};

TEST_F(EditorQuitWiringTest, AQuitAsksAboutTheUnkeptEditAndEndsOnlyAfterDiscard) {
  ASSERT_TRUE(document->hasUnkeptChanges());
  EXPECT_FALSE(delegate.quitting().nothingHoldsQuit());

  delegate.quitting().terminateRequested(AppQuitting::TerminateSource::program);
  turns();
  // Fatal, because back() below needs a prompt to be there.
  ASSERT_EQ(prompts.size(), 1u);
  // The quit is held while the question is open; only the answer lets it go on.
  EXPECT_EQ(terminated, 0);
  prompts.back()->finish(Choice::discard);
  turns();

  EXPECT_EQ(terminated, 1);
}

TEST_F(EditorQuitWiringTest, StayingCancelsTheQuitAndTheNextQuitAsksAgain) {
  delegate.quitting().terminateRequested(AppQuitting::TerminateSource::program);
  turns();
  ASSERT_EQ(prompts.size(), 1u);
  prompts.back()->finish(Choice::stay);
  turns();

  EXPECT_EQ(terminated, 0);
  // Both the quit itself and its wait for the editor must be cleared, or the next request could be
  // taken for the one already running.
  EXPECT_FALSE(delegate.quitting().underWay());
  EXPECT_FALSE(delegate.quitting().editorQuitPending());
  delegate.quitting().terminateRequested(AppQuitting::TerminateSource::program);
  turns();
  EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(EditorQuitWiringTest, TheTrashWaitsForTheAnswerAboutTheCaptureOnShow) {
  // No events are run in this test: the prompt appears within the call, and the answer takes
  // effect within finish.
  delegate.trashing().trashCapture({media});
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(moved.empty());
  prompts.back()->finish(Choice::stay);
  EXPECT_TRUE(moved.empty());

  delegate.trashing().trashCapture({media});
  ASSERT_EQ(prompts.size(), 2u);
  prompts.back()->finish(Choice::discard);

  // Exactly one entry: the request answered with stay was dropped, not put off until the later
  // discard.
  EXPECT_EQ(moved, std::vector<std::filesystem::path>{media});
}

// The editor shows the capture beside the one moved to the Trash, as the strip listed them when
// it was chosen.
TEST(EditorTrashWiring, TheCaptureOnShowGoneToTheTrashGivesWayToTheOneBesideIt) {
  const InterfaceLanguageOverride language{InterfaceLanguage::english};
  VorellTest::TemporaryFolder captures;
  VorellTest::TemporaryFolder trash;
  VorellTest::TemporaryFolder settingsFolder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  settings.setCapturesFolder(captures.path());
  const auto older = captures / "2026-01-02 03.04.05.png";
  const auto newer = captures / "2026-01-02 03.04.06.png";
  for (const auto& path : {older, newer}) {
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(90, 160, 80));
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
  }
  // Both pictures are written within moments of each other, so the gap of ten seconds is set by
  // hand to make their order certain.
  std::filesystem::last_write_time(older, std::filesystem::last_write_time(newer) - std::chrono::seconds(10));
  AppDelegate delegate{settings};
  EditorCenter& center = static_cast<AppParts&>(delegate.parts()).editors();
  // Unlike the fixture's mover, this one really takes the file out of the captures folder, so only
  // the older capture is left there.
  delegate.trashing().trashMover = [&](const CaptureItem& item) {
    std::filesystem::rename(item.url, trash / item.url.filename());
    return std::variant<std::vector<std::filesystem::path>, TrashError>(std::vector<std::filesystem::path>{item.url});
  };
  center.open(newer, nullptr);
  turns();
  ASSERT_NE(center.editor(), nullptr);
  ASSERT_EQ(center.editor()->currentURL(), newer);

  delegate.trashing().trashCapture({newer});
  turns();

  ASSERT_NE(center.editor(), nullptr);
  EXPECT_TRUE(center.editor()->window()->isVisible()) << "the window closed with a capture left beside";
  EXPECT_EQ(center.editor()->currentURL(), older);
  // Closed while the delegate that runs the editor is still alive, with the events run before the
  // folders go.
  center.editor()->window()->close();
  turns();
}

}  // namespace
