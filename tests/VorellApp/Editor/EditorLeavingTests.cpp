/*
 * Drives EditorLeaving through the course of leaving an editor window: a departure comes in, the
 * unkept picture and videos are asked about one at a time, and the departure is then run or
 * refused. The fixture supplies a Host made of lambdas that record what is asked for and return
 * what the test has set. Prompts and save dialogs are therefore only collected, and the test
 * answers them with answerLast() or pendingChoice. Quits, removals and rebuilds are also tried
 * while a prompt is up, to see whether they wait or are refused.
 */
#include "VorellApp/Editor/EditorLeaving.h"
#include "VorellApp/Editor/HeldVideo.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/SwitchableListing.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/PictureFiles.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Vorell;
using Choice = EditorLeavePrompt::Choice;
using HeldCapture::Standing;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// Stands in for a held video whose answers a test sets through public fields. It starts with
// unkept changes, so a video added without further setup counts as one to ask about.
class FakeVideo : public HeldVideo {
public:
  explicit FakeVideo(fs::path url) : url_(std::move(url)) {}
  VideoEdit edit;
  bool unkept = true;
  Standing standing = Standing::asHeld;

  VideoEdit currentEdit() const override { return edit; }
  bool hasUnkeptChanges() override { return unkept; }
  fs::path currentURL() const override { return url_; }
  std::optional<FileIdentity> openedIdentity() const override { return std::nullopt; }
  HeldVideo::Inspection inspect() override { return {standing, std::nullopt}; }

private:
  fs::path url_;
};

// One departure's two ends, counted.
struct Ends {
  int runs = 0;
  int refusals = 0;
  // Both callbacks write through this, so an Ends must outlive its departure. A departure dropped
  // unanswered still calls its refusal, so a test that ends with one pending has to reset
  // `leaving` before its Ends goes out of scope.
  std::shared_ptr<EditorDeparture> departure() {
    return std::make_shared<EditorDeparture>([this] { ++runs; }, [this] { ++refusals; });
  }
};

class EditorLeavingTest : public ::testing::Test {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // The initialisers build on each other, so folder, captures and media must stay declared in this
  // order. canonical() removes symbolic links from the path before media is built on it.
  EditorLeavingTest() : captures(fs::canonical(folder.path())), media(captures / "a.png") {
    writeFile(media, VorellTest::pngBytes(40, 30));
    EditorLeaving::Host host;
    host.window = [this]() -> QWidget* { return windowGone ? nullptr : &window; };
    // The prompt is kept and never shown. The list holds it alive after its answer, so a test can
    // still ask it for answer() or reason().
    host.recoveryInteraction.present = [this](const std::shared_ptr<EditorLeavePrompt>& prompt, QWidget*) {
      prompts.push_back(prompt);
    };
    host.recoveryInteraction.destination = [this](const fs::path& url, bool, QWidget*,
                                                  EditorRecoveryInteraction::Chosen chosen) {
      destinationsAsked.push_back(url);
      pendingChoice = std::move(chosen);
    };
    host.document = [this] { return document; };
    host.heldVideos = [this] { return videos; };
    host.videoOnShow = [this] { return videos.empty() ? nullptr : videos.front(); };
    host.savePictureCopy = [this](const fs::path& url) {
      copiesSaved.push_back(url);
      return copySucceeds;
    };
    host.forgetVideos = [this](const std::vector<std::shared_ptr<HeldVideo>>& forgotten) {
      forgottenVideos += static_cast<int>(forgotten.size());
    };
    host.shownCapture = [this]() -> std::optional<std::pair<std::optional<FileIdentity>, fs::path>> {
      if (!document) return std::nullopt;
      return std::make_pair(document->openedIdentity(), document->currentURL());
    };
    host.leaveRemovedCapture = [this] { ++leftRemoved; };
    host.onNeedsRecovery = [this] { ++recoveryCalls; };
    host.quitIsPending = [this] { return quitPending; };
    leaving = EditorLeaving::make(std::move(host));
  }

  // The picture on show, with an edit held only on screen; its folder comes back at once
  // unless told otherwise, so that a copy can be saved from the prompt.
  void openEditedPicture(bool folderStaysAway = false) {
    auto opened = EditorDocument::open(HeldCaptureFiles(media, {&FileCalls::system(), &listing}));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
    document = std::get<std::shared_ptr<EditorDocument>>(opened);
    document->onNotice = [](const EditorNotice&) {};
    // The edit is applied while the listing fails, so it cannot be kept and is held only on
    // screen. Afterwards the listing works again, or goes on failing when folderStaysAway is set,
    // which decides whether the prompt offers a copy.
    listing.failing = true;
    editPicture(1);
    listing.failing = folderStaysAway;
    ASSERT_TRUE(document->hasUnkeptChanges());
  }

  void editPicture(double x) {
    const SharedAnnotation mark = Annotation(Annotation::Rectangle{{x, 2, 10, 8}}, AnnotationStyle::standard());
    auto marks = document->history().current.annotations;
    marks.push_back(mark);
    document->apply(PictureEdit{marks, std::nullopt});
  }

  std::shared_ptr<FakeVideo> addVideo(const std::string& name) {
    auto video = std::make_shared<FakeVideo>(captures / name);
    videos.push_back(video);
    return video;
  }

  // Answers the prompt shown last, as its button would.
  void answerLast(Choice choice) {
    ASSERT_FALSE(prompts.empty());
    // finish() is called directly, so a disabled button does not stop the answer here; the prompt
    // itself has to turn down a copy it cannot offer.
    prompts.back()->finish(choice);
  }

  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
  VorellTest::SwitchableListing listing;
  QWidget window;
  bool windowGone = false;
  std::shared_ptr<EditorDocument> document;
  std::vector<std::shared_ptr<HeldVideo>> videos;
  std::vector<std::shared_ptr<EditorLeavePrompt>> prompts;
  std::vector<fs::path> destinationsAsked;
  EditorRecoveryInteraction::Chosen pendingChoice;
  std::vector<fs::path> copiesSaved;
  bool copySucceeds = true;
  int forgottenVideos = 0;
  int leftRemoved = 0;
  int recoveryCalls = 0;
  bool quitPending = false;
  // Declared last so that it is destroyed first: the host's lambdas reach back into the members
  // above, and a departure still pending is refused on the way out.
  std::shared_ptr<EditorLeaving> leaving;
};

TEST(EditorDepartureTest, ARefusalIsCalledOnceAlsoWhenTheDepartureIsDroppedOrReachesBack) {
  int refusals = 0;
  std::shared_ptr<EditorDeparture> departure;
  departure = std::make_shared<EditorDeparture>([] {},
                                                [&] {
                                                  // The nested refuse() runs while the first is still
                                                  // in progress, so the departure has to give up its
                                                  // callback before calling it; otherwise the two
                                                  // would call each other without end.
                                                  ++refusals;
                                                  // A requester that reacts by refusing the same departure again.
                                                  if (departure) departure->refuse();
                                                });

  departure->refuse();
  departure.reset();

  EXPECT_EQ(refusals, 1);

  int dropped = 0;
  {
    EditorDeparture unanswered([] {}, [&] { ++dropped; });
  }
  EXPECT_EQ(dropped, 1);

  int afterRun = 0;
  {
    EditorDeparture ran([] {}, [&] { ++afterRun; });
    // takeRefusal() hands the callback out without calling it, and the destructor then finds
    // nothing left to call.
    ran.takeRefusal();
  }
  EXPECT_EQ(afterRun, 0);
}

TEST_F(EditorLeavingTest, NothingUnkeptRunsAtOnceWithoutAPrompt) {
  auto opened = EditorDocument::open(HeldCaptureFiles(media));
  document = std::get<std::shared_ptr<EditorDocument>>(opened);
  addVideo("clean.mp4")->unkept = false;
  Ends ends;

  leaving->setDeparture(ends.departure());

  EXPECT_EQ(ends.runs, 1);
  EXPECT_EQ(ends.refusals, 0);
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(leaving->hasPendingDeparture());
}

TEST_F(EditorLeavingTest, APictureAndTwoVideosAreAskedInTurnAndThreeDiscardsRunTheDepartureOnce) {
  openEditedPicture();
  auto first = addVideo("first.mp4");
  auto second = addVideo("second.mp4");
  Ends ends;

  leaving->setDeparture(ends.departure());
  ASSERT_EQ(prompts.size(), 1u);
  // recoveryPromptModel() is compared by address to see which capture the prompt is about: the
  // picture comes first, then the videos in the order the host lists them.
  EXPECT_EQ(leaving->recoveryPromptModel(), document.get());
  answerLast(Choice::discard);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(leaving->recoveryPromptModel(), first.get());
  EXPECT_EQ(ends.runs, 0);
  answerLast(Choice::discard);
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(leaving->recoveryPromptModel(), second.get());
  answerLast(Choice::discard);

  EXPECT_EQ(ends.runs, 1);
  EXPECT_EQ(ends.refusals, 0);
  EXPECT_EQ(prompts.size(), 3u);
  EXPECT_EQ(forgottenVideos, 2);
  EXPECT_FALSE(leaving->hasPendingDeparture());
  EXPECT_FALSE(leaving->isResolving());
  EXPECT_FALSE(leaving->isDiscarding());
}

TEST_F(EditorLeavingTest, AThirdOpenWhileThePromptIsUpReplacesThePendingOneAndTheFirstHearsNotOpened) {
  openEditedPicture();
  Ends firstOpen;
  Ends secondOpen;
  leaving->setDeparture(firstOpen.departure());
  ASSERT_EQ(prompts.size(), 1u);

  // The prompt already up is reused: the first departure is refused at once, and the answer given
  // later decides the second, so one discard gives firstOpen 0 runs and secondOpen 1.
  leaving->setDeparture(secondOpen.departure());

  EXPECT_EQ(firstOpen.refusals, 1);
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_GE(recoveryCalls, 2);
  answerLast(Choice::discard);
  EXPECT_EQ(firstOpen.runs, 0);
  EXPECT_EQ(secondOpen.runs, 1);
  EXPECT_EQ(secondOpen.refusals, 0);
}

TEST_F(EditorLeavingTest, WhileThePromptIsUpARemovalAQuitOrAHandOverWaitsOrIsRefused) {
  struct Case {
    const char* name;
    bool pendingCarriesDocument;
    bool newIsRemoval;
  };
  // In both rounds the newcomer is refused and the pending departure keeps its prompt. In the
  // first the newcomer is a removal; in the second the pending departure carries a document, which
  // an ordinary newcomer may not replace.
  for (const Case& each : {Case{"removal", false, true}, Case{"after a hand-over", true, false}}) {
    SCOPED_TRACE(each.name);
    openEditedPicture();
    Ends pending;
    auto first = pending.departure();
    first->carriesDocument = each.pendingCarriesDocument;
    leaving->setDeparture(first);
    first.reset();
    Ends later;
    auto next = later.departure();
    if (each.newIsRemoval) next->removal = std::make_shared<EditorRemovalScope>(EditorRemovalScope::of(media));

    leaving->setDeparture(std::move(next));

    EXPECT_EQ(later.refusals, 1);
    EXPECT_EQ(pending.refusals, 0);
    EXPECT_TRUE(leaving->hasPendingDeparture());
    answerLast(Choice::stay);
    EXPECT_EQ(pending.refusals, 1);
    EXPECT_EQ(later.runs + pending.runs, 0);
  }
}

TEST_F(EditorLeavingTest, StayAbandonsTheDepartureAndKeepsTheEdits) {
  openEditedPicture();
  const PictureEdit shown = document->history().current;
  Ends ends;
  leaving->setDeparture(ends.departure());

  answerLast(Choice::stay);

  EXPECT_EQ(ends.refusals, 1);
  EXPECT_EQ(ends.runs, 0);
  EXPECT_EQ(document->history().current, shown);
  EXPECT_TRUE(document->hasUnkeptChanges());
  EXPECT_FALSE(leaving->hasPendingDeparture());
  EXPECT_EQ(leaving->recoveryPrompt(), nullptr);
}

TEST_F(EditorLeavingTest, SavingACopyLeavesOnlyOnceTheCopyIsWritten) {
  struct Case {
    const char* name;
    std::optional<fs::path> chosen;
    bool written;
    int runs;
  };
  // A cancelled dialog gives 0 copies tried, 0 runs and 1 refusal. A written copy gives 1, 1 and
  // 0; a refused one was tried but does not leave, so 1, 0 and 1. The cancelled case has `written`
  // true, so its refusal cannot come from a failed save.
  const Case cases[] = {
      {"save dialog cancelled", std::nullopt, true, 0},
      {"copy written", fs::path("/tmp/elsewhere/a annotated.png"), true, 1},
      {"copy refused", fs::path("/tmp/elsewhere/a annotated.png"), false, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    openEditedPicture();
    copySucceeds = each.written;
    copiesSaved.clear();
    Ends ends;
    leaving->setDeparture(ends.departure());
    ASSERT_TRUE(prompts.back()->button(Choice::saveCopy)->isEnabled());

    answerLast(Choice::saveCopy);
    ASSERT_TRUE(pendingChoice);
    EXPECT_EQ(destinationsAsked.back(), media);
    std::exchange(pendingChoice, nullptr)(each.chosen);

    EXPECT_EQ(ends.runs, each.runs);
    EXPECT_EQ(ends.refusals, 1 - each.runs);
    EXPECT_EQ(copiesSaved.size(), each.chosen ? 1u : 0u);
    EXPECT_FALSE(leaving->hasPendingDeparture());
  }
}

TEST_F(EditorLeavingTest, AFolderAwayNowOffersNoCopyAndItsReasonSaysWhy) {
  openEditedPicture(true);
  Ends ends;

  leaving->setDeparture(ends.departure());
  // The folder is away, so this answer has no effect: no destination is asked for and the same
  // prompt stays open for the discard below.
  answerLast(Choice::saveCopy);

  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(prompts[0]->button(Choice::saveCopy)->isEnabled());
  EXPECT_EQ(prompts[0]->reason().toStdString(), EditorError::temporarilyUnavailable().errorDescription());
  EXPECT_TRUE(destinationsAsked.empty());
  answerLast(Choice::discard);
  EXPECT_EQ(ends.runs, 1);
}

TEST_F(EditorLeavingTest, ADiscardDuringAQuitIsRecordedAndNotAskedAgainUnlessTheEditChanged) {
  openEditedPicture();
  auto review = std::make_shared<EditorQuitReview>();
  std::vector<bool> answers;
  const auto quitStep = [&] {
    leaving->departForQuit(
        review, [] { return true; }, [&](bool left) { answers.push_back(left); });
  };

  quitStep();
  ASSERT_EQ(prompts.size(), 1u);
  answerLast(Choice::discard);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(review->covers(*document));
  EXPECT_TRUE(leaving->isCoveredBy(*review));

  // The edit still equals the one whose discard the review recorded, so the second step answers
  // true without a prompt.
  quitStep();
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));

  // The listing fails again so that the second mark also stays unkept. The current edit no longer
  // matches the recorded one, so the step asks anew and its answer stays open.
  listing.failing = true;
  editPicture(5);
  quitStep();
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_FALSE(review->covers(*document));
  EXPECT_EQ(answers.size(), 2u);
  // A window let go with the question unanswered stays: the quit hears so once.
  leaving.reset();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
}

TEST_F(EditorLeavingTest, CancellingTheQuitAnswersItsPromptWithStay) {
  openEditedPicture();
  auto review = std::make_shared<EditorQuitReview>();
  std::vector<bool> answers;
  leaving->departForQuit(
      review, [] { return true; }, [&](bool left) { answers.push_back(left); });
  ASSERT_EQ(prompts.size(), 1u);

  leaving->cancelQuitDeparture();

  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(prompts[0]->answer(), Choice::stay);
  EXPECT_FALSE(review->covers(*document));
  EXPECT_FALSE(leaving->hasPendingDeparture());
}

TEST_F(EditorLeavingTest, AQuitStepNoLongerPendingEndsWithoutAsking) {
  openEditedPicture();
  std::vector<bool> answers;

  // The second argument tells whether the quit is still pending. When it returns false, even an
  // unkept edit brings up no prompt and the quit hears false.
  leaving->departForQuit(
      std::make_shared<EditorQuitReview>(), [] { return false; }, [&](bool left) { answers.push_back(left); });

  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_TRUE(prompts.empty());
}

TEST_F(EditorLeavingTest, AQuitWaitsForTheOpenQuestionAndAsksAfterIt) {
  openEditedPicture();
  Ends open;
  leaving->setDeparture(open.departure());
  std::vector<bool> answers;

  // Unlike a removal, a quit is held back and not refused while a question is open. The stay ends
  // only the first departure; the quit then brings up a prompt of its own about the same edit.
  leaving->departForQuit(
      std::make_shared<EditorQuitReview>(), [] { return true; }, [&](bool left) { answers.push_back(left); });
  EXPECT_TRUE(answers.empty());
  answerLast(Choice::stay);

  EXPECT_EQ(open.refusals, 1);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(leaving->pendingIsQuitting());
  answerLast(Choice::discard);
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(EditorLeavingTest, TrashingAsksOnlyAboutTheCaptureThatGoes) {
  writeFile(captures / "b.png", VorellTest::pngBytes(20, 20));
  struct Case {
    const char* name;
    const char* trashed;
    std::size_t prompts;
  };
  for (const Case& each : {Case{"another capture", "b.png", 0}, Case{"the edited capture", "a.png", 1}}) {
    SCOPED_TRACE(each.name);
    openEditedPicture();
    prompts.clear();
    std::vector<EditorRemovalEnd::Case> ends;
    int removals = 0;

    // The removal callback moves nothing: returning no error is what makes the end `moved`. For
    // b.png it runs without a prompt, while for a.png it waits for the discard.
    leaving->departForRemoval(
        captures / each.trashed,
        [&]() -> std::optional<TrashError> {
          ++removals;
          return std::nullopt;
        },
        [&](const EditorRemovalEnd& end) { ends.push_back(end.kind); });

    EXPECT_EQ(prompts.size(), each.prompts);
    if (each.prompts) answerLast(Choice::discard);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(ends, std::vector<EditorRemovalEnd::Case>{EditorRemovalEnd::Case::moved});
  }
  // Counted over both rounds: only the removal of the capture on show makes the window leave it.
  EXPECT_EQ(leftRemoved, 1);
}

TEST_F(EditorLeavingTest, ARemovalOfAFileReplacedMeanwhileMovesNothing) {
  openEditedPicture();
  std::vector<EditorRemovalEnd> ends;
  int removals = 0;
  leaving->departForRemoval(
      media,
      [&]() -> std::optional<TrashError> {
        ++removals;
        return std::nullopt;
      },
      [&](const EditorRemovalEnd& end) { ends.push_back(end); });
  ASSERT_EQ(prompts.size(), 1u);
  // Another file takes the name while the user reads the prompt.
  writeFile(captures / "other.png", VorellTest::pngBytes(10, 10));
  // Renaming puts a different file under the old name, where writing in place would have kept the
  // same file. The removal was asked for the earlier file, so it must end as failed without its
  // callback being called.
  fs::rename(captures / "other.png", media);

  answerLast(Choice::discard);

  EXPECT_EQ(removals, 0);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, EditorRemovalEnd::Case::failed);
  EXPECT_EQ(leftRemoved, 0);
  EXPECT_TRUE(fs::exists(media));
}

TEST_F(EditorLeavingTest, NoCaptureGoesToTheTrashThroughTheEditorWhileAQuitIsPending) {
  quitPending = true;
  std::vector<EditorRemovalEnd> ends;

  // No document is open and no prompt is up, so the refusal comes from the pending quit alone.
  leaving->departForRemoval(
      media, [] { return std::optional<TrashError>(); }, [&](const EditorRemovalEnd& end) { ends.push_back(end); });

  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, EditorRemovalEnd::Case::failed);
  EXPECT_EQ(ends[0].error, TrashError(RemovalRefusal::quitting));
  EXPECT_EQ(recoveryCalls, 1);
}

TEST_F(EditorLeavingTest, ARebuildAskedForWhileThePromptIsUpWaitsForTheAnswer) {
  openEditedPicture();
  Ends ends;
  leaving->setDeparture(ends.departure());
  int rebuilds = 0;
  leaving->setPendingRebuild([&] { ++rebuilds; });

  leaving->runPendingRebuild();
  EXPECT_EQ(rebuilds, 0);
  answerLast(Choice::stay);

  EXPECT_EQ(rebuilds, 1);
}

TEST_F(EditorLeavingTest, ALateAnswerAfterTheWindowIsGoneDoesNothing) {
  openEditedPicture();
  Ends ends;
  leaving->setDeparture(ends.departure());
  // With no window the discard neither runs nor refuses the departure. It stays pending until
  // `leaving` is dropped, which refuses it once.
  windowGone = true;

  answerLast(Choice::discard);

  EXPECT_EQ(ends.runs, 0);
  EXPECT_TRUE(leaving->hasPendingDeparture());
  leaving.reset();
  EXPECT_EQ(ends.refusals, 1);
}

TEST(EditorLeaveReasonTest, TheStandingDecidesTheReason) {
  const InterfaceLanguageOverride language(InterfaceLanguage::english);
  struct Case {
    Standing standing;
    std::optional<EditorError> refusal;
    bool isVideo;
    std::string expected;
  };
  // A refusal, when there is one, takes the place of the reason the standing would give, as the
  // last row shows with asHeld and sharedEdits. Without one the standing decides, and for asHeld a
  // video gets a sentence of its own.
  const Case cases[] = {
      {Standing::asHeld, std::nullopt, false, EditorError::unkeptChanges().errorDescription()},
      {Standing::asHeld, std::nullopt, true,
       "This edit is held only here. Save a copy, discard the unsaved edits, or stay here."},
      {Standing::temporarilyUnavailable, std::nullopt, false, EditorError::temporarilyUnavailable().errorDescription()},
      {Standing::changedElsewhere, std::nullopt, true, EditorError::changedElsewhere().errorDescription()},
      {Standing::inConflict, std::nullopt, false, EditorError::inConflict().errorDescription()},
      {Standing::asHeld, EditorError::sharedEdits(), false, EditorError::sharedEdits().errorDescription()},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(EditorLeaving::leaveReason(each.standing, each.refusal, each.isVideo).toStdString(), each.expected);
  }
}

}  // namespace
