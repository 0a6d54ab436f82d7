/*
 * Drives the application delegate by hand and checks how it reacts around a capture: own windows
 * step aside and return, accessibility is offered, and a saved image opens. Most tests write the
 * capture state in the fixture's parts and then call busyChanged(), so each step is a state
 * followed by a report. The accessibility check, question and switch are replaced with closures
 * that read and count in the test's own fields. The question dialog itself is tested separately,
 * first built without being shown, then run live with timers playing the user.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Permissions/AccessibilityQuestion.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "tests/Support/Eventually.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace Vorell;

namespace {

using VorellTest::DelegateFixture;

using Answer = AccessibilityQuestion::Answer;

class CaptureReactionsTest : public ::testing::Test {
protected:
  DelegateFixture fixture;
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  // Read by the trust closure at the moment the delegate asks, so a test may change it after SetUp
  // has run.
  bool trusted = false;
  // What the user answers; none leaves the question open.
  std::optional<Answer> answer;
  bool questionCanShow = true;
  // A question left open keeps the next one away, as a running modal panel does.
  bool questionOpen = false;
  bool sessionLetsSwitchOn = true;
  // Counts the questions that were really put: a request turned away returns before the count goes
  // up.
  int questions = 0;
  // Counts the attempts to switch on, a refused one included, because the count goes up before the
  // result is returned.
  int switchedOn = 0;

  void SetUp() override {
    // The closures stand for the trust check, the question and the switch, in that order. They
    // capture this, not values, so what a test body sets later still takes effect.
    fixture.delegate->setAccessibilityTrust({[this] { return trusted; },
                                             [this](AppDelegate::AccessibilityTrust::Answered answered) {
                                               // False says that no question was put, and the
                                               // answered callback is then not called at all.
                                               if (!questionCanShow || questionOpen) return false;
                                               ++questions;
                                               if (answer) {
                                                 // The answer arrives inside the call that asks,
                                                 // before it returns true, so the delegate has to
                                                 // cope with being called back that early.
                                                 answered(*answer);
                                               } else {
                                                 // Nothing in the fixture clears this again, so each
                                                 // later request in the same test is turned away.
                                                 questionOpen = true;
                                               }
                                               return true;
                                             },
                                             [this] {
                                               ++switchedOn;
                                               return sessionLetsSwitchOn;
                                             }});
    // The notice center is shared, so an earlier test may have left its text there. A known mark
    // lets a test tell that no notice has come since.
    showNotice(QStringLiteral("reaction test: mark"), NoticeKind::info, MessagePlace::bottom(), 1);
  }
  // The text is dereferenced without a check, which holds because SetUp has already shown the
  // mark.
  static std::string lastNotice() { return NoticeCenter::shared().lastNoticeText()->toStdString(); }
};

struct OwnWindowsCase {
  const char* name;
  bool capturesOwnWindows;
  bool hiddenDuringCapture;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
  // instead of its raw bytes.
  friend void PrintTo(const OwnWindowsCase& row, std::ostream* out) { *out << row.name; }
};

class OwnWindowsDuringCaptureTest : public CaptureReactionsTest,
                                    public ::testing::WithParamInterface<OwnWindowsCase> {};

TEST_P(OwnWindowsDuringCaptureTest, StepAsideOnlyWhenKeptOutOfCaptures) {
  const OwnWindowsCase& row = GetParam();
  fixture.settings.setCapturesOwnWindows(row.capturesOwnWindows);
  QWidget window;
  window.setObjectName(QStringLiteral("reactionWindow"));
  window.show();
  // With trust already given, the end of the capture brings no accessibility offer into a test
  // about windows.
  trusted = true;

  fixture.parts->state.captureBusy = true;
  fixture.delegate->busyChanged();
  const bool visibleDuringCapture = window.isVisible();
  // The same busy state is reported twice. The second report must neither bring the windows back
  // nor lose track of those already held, or the last report could not restore them.
  fixture.delegate->busyChanged();
  const bool visibleAfterSecondReport = window.isVisible();
  fixture.parts->state.captureBusy = false;
  fixture.delegate->busyChanged();

  EXPECT_EQ(visibleDuringCapture, !row.hiddenDuringCapture);
  EXPECT_EQ(visibleAfterSecondReport, !row.hiddenDuringCapture);
  EXPECT_TRUE(window.isVisible());
  // Holds for both rows: windows that were hidden have been given back, and windows that were let
  // in were never taken.
  EXPECT_FALSE(fixture.delegate->aside().holdsWindows());
}

INSTANTIATE_TEST_SUITE_P(Table, OwnWindowsDuringCaptureTest,
                         ::testing::Values(OwnWindowsCase{"keptOut", false, true},
                                           OwnWindowsCase{"letIn", true, false}),
                         VorellTest::CaseName{});

// A recording holds the windows aside after the capture has ended.
TEST_F(CaptureReactionsTest, WindowsComeBackOnlyWhenAllWorkHasEnded) {
  // The setting for own windows is not touched here, so the test also relies on its default
  // keeping them out of captures.
  QWidget window;
  window.show();
  trusted = true;

  fixture.parts->state.captureBusy = true;
  fixture.delegate->busyChanged();
  // The whole state is replaced in one step, so the delegate gets no idle report between the
  // capture and the recording that would let the windows return.
  fixture.parts->state = CommandState{false, true, false, false};
  fixture.delegate->busyChanged();
  const bool visibleWhileRecording = window.isVisible();
  fixture.parts->state = CommandState{};
  fixture.delegate->busyChanged();

  EXPECT_FALSE(visibleWhileRecording);
  EXPECT_TRUE(window.isVisible());
}

// The fields from trusted to answer set the scene; the last three are what must hold after two
// captures in a row.
struct OfferCase {
  const char* name;
  bool trusted;
  bool askedBefore;
  bool detectsWindowParts;
  bool questionCanShow;
  std::optional<Answer> answer;
  int questions;
  int switchedOn;
  bool askedAfter;
  friend void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }
};

class AccessibilityOfferTest : public CaptureReactionsTest, public ::testing::WithParamInterface<OfferCase> {};

// Accessibility holds for the whole desktop, so only an Allow switches it on, and the
// question comes once per user: until the user answers it.
TEST_P(AccessibilityOfferTest, AsksOncePerUserAndSwitchesOnOnlyOnAllow) {
  const OfferCase& row = GetParam();
  trusted = row.trusted;
  questionCanShow = row.questionCanShow;
  answer = row.answer;
  fixture.settings.setAskedForAccessibility(row.askedBefore);
  fixture.settings.setDetectsWindowParts(row.detectsWindowParts);

  // The end of a capture is where the offer comes.
  for (int capture = 0; capture < 2; ++capture) {
    // Two full captures run for each row, because one could not tell a question that is remembered
    // as answered from one that comes again.
    fixture.parts->state.captureBusy = true;
    fixture.delegate->busyChanged();
    fixture.parts->state.captureBusy = false;
    fixture.delegate->busyChanged();
  }

  EXPECT_EQ(questions, row.questions);
  EXPECT_EQ(switchedOn, row.switchedOn);
  // Only Allow and Not Now are remembered. A question left open, put aside or never shown leaves
  // the setting false, so the offer stays due.
  EXPECT_EQ(fixture.settings.askedForAccessibility(), row.askedAfter);
  // No row may show a notice, not even the one where the question cannot be shown.
  EXPECT_EQ(lastNotice(), "reaction test: mark");
}

// In firstTimeAllowed the first capture puts one question, gets Allow and switches on once. The
// trust closure still says false at the second capture, so it is the remembered answer that keeps
// both counts at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessibilityOfferTest,
    ::testing::Values(OfferCase{"firstTimeAllowed", false, false, true, true, Answer::allow, 1, 1, true},
                      OfferCase{"firstTimeNotNow", false, false, true, true, Answer::notNow, 1, 0, true},
                      OfferCase{"questionStillOpen", false, false, true, true, std::nullopt, 1, 0, false},
                      // Another capture put the question aside: it comes again, and again.
                      OfferCase{"wentAwayUnanswered", false, false, true, true, Answer::unanswered, 2, 0, false},
                      OfferCase{"anotherPanelRuns", false, false, true, false, std::nullopt, 0, 0, false},
                      OfferCase{"alreadyTrusted", true, false, true, true, Answer::allow, 0, 0, false},
                      OfferCase{"askedBefore", false, true, true, true, Answer::allow, 0, 0, true},
                      OfferCase{"windowPartsOff", false, false, false, true, Answer::allow, 0, 0, false}),
    VorellTest::CaseName{});

// The question would stand over the editor of the video just made: a recording ends without it,
// and the next capture asks.
TEST_F(CaptureReactionsTest, TheQuestionComesAfterACaptureNotAfterARecording) {
  answer = Answer::notNow;
  fixture.parts->state = CommandState{false, false, true, false};
  fixture.delegate->busyChanged();
  fixture.parts->state = CommandState{false, true, false, false};
  fixture.delegate->busyChanged();
  fixture.parts->state = CommandState{};
  fixture.delegate->busyChanged();
  // Taken before the capture starts, so the final count of 1 can only come from that capture.
  const int afterRecording = questions;

  fixture.parts->state.captureBusy = true;
  fixture.delegate->busyChanged();
  fixture.parts->state.captureBusy = false;
  fixture.delegate->busyChanged();

  EXPECT_EQ(afterRecording, 0);
  EXPECT_EQ(questions, 1);
}

TEST_F(CaptureReactionsTest, AnAllowTheSessionRefusesIsSaid) {
  answer = Answer::allow;
  sessionLetsSwitchOn = false;

  // The offer is called directly, without a capture around it.
  fixture.delegate->offerAccessibility();

  EXPECT_EQ(switchedOn, 1);
  // The refusal replaces the mark from SetUp, so the user learns that the Allow had no effect.
  EXPECT_EQ(lastNotice(), "Accessibility could not be switched on. Capturing whole windows works as before.");
}

struct QuestionCase {
  const char* name;
  InterfaceLanguage language;
  const char* message;
  const char* allow;
  const char* notNow;
  friend void PrintTo(const QuestionCase& row, std::ostream* out) { *out << row.name; }
};

class AccessibilityQuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(AccessibilityQuestionTest, AsksInTheInterfaceLanguageWithNotNowAsTheDefault) {
  const QuestionCase& row = GetParam();
  // The dialog is built but never shown, so no modal loop runs. The unique_ptr owns it and deletes
  // its children with it.
  std::unique_ptr<QDialog> dialog(AccessibilityQuestion::make(row.language));
  auto* message = dialog->findChild<QLabel*>(QStringLiteral("accessibilityQuestionMessage"));
  auto* detail = dialog->findChild<QLabel*>(QStringLiteral("accessibilityQuestionDetail"));
  auto* allow = dialog->findChild<QPushButton*>(QStringLiteral("allowAccessibilityButton"));
  auto* notNow = dialog->findChild<QPushButton*>(QStringLiteral("notNowAccessibilityButton"));
  // Stops the test here if a name no longer matches, since the lines below dereference all four
  // pointers.
  ASSERT_TRUE(message && detail && allow && notNow);

  EXPECT_EQ(message->text().toStdString(), row.message);
  EXPECT_EQ(allow->text().toStdString(), row.allow);
  EXPECT_EQ(notNow->text().toStdString(), row.notNow);
  EXPECT_FALSE(detail->text().isEmpty());
  // The default button is the one Return presses, and the live test below depends on that.
  EXPECT_TRUE(notNow->isDefault());
  EXPECT_FALSE(allow->isDefault());
  allow->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AccessibilityQuestionTest,
    ::testing::Values(
        QuestionCase{
            "english", InterfaceLanguage::english,
            "Allow Accessibility to pick out part of a window, such as a sidebar. Capturing works without it too.",
            "Allow", "Not Now"},
        QuestionCase{"traditionalChinese", InterfaceLanguage::traditionalChinese,
                     "允許「輔助使用」後，就能只選視窗裡的一塊，例如側邊欄。不允許也能照常擷取。", "允許", "稍後再說"},
        QuestionCase{
            "german", InterfaceLanguage::german,
            "Erlauben Sie die Bedienungshilfen, um einen Teil eines Fensters wie eine Seitenleiste auszuwählen. "
            "Aufnehmen geht auch ohne.",
            "Erlauben", "Nicht jetzt"}),
    VorellTest::CaseName{});

// The live question: Not Now, the default, leaves the desktop as it was.
TEST(AccessibilityQuestionLiveTest, ReturnAnswersNotNow) {
  std::optional<Answer> answered;
  // The call returns before the answer is known. The callback writes to a local by reference, so
  // the test has to wait for it before leaving this scope.
  ASSERT_TRUE(AccessibilityQuestion::ask([&](Answer answer) { answered = answer; }));
  EXPECT_FALSE(AccessibilityQuestion::ask([](Answer) {})) << "a second question while one is open";

  // The question runs modally, so the key comes from a timer inside its loop.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The timer repeats, so a tick that comes before the dialog is on screen finds nothing and
      // the next one tries again.
      if (widget->objectName() == QStringLiteral("accessibilityQuestion") && widget->isVisible()) {
        QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the dialog and not to a button, so QDialog itself picks the default
        // button to click.
        QApplication::sendEvent(widget, &returnKey);
      }
    }
  });
  user.start(20);
  VorellTest::eventually([&] { return answered.has_value(); }, 5000);

  EXPECT_EQ(answered, Answer::notNow);
}

// Own windows step aside when a capture starts, the question among them: it was not answered.
TEST(AccessibilityQuestionLiveTest, AQuestionPutAsideIsUnanswered) {
  std::optional<Answer> answered;
  ASSERT_TRUE(AccessibilityQuestion::ask([&](Answer answer) { answered = answer; }));

  QTimer capture;
  QObject::connect(&capture, &QTimer::timeout, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // Hiding presses no button, so the result must be unanswered and not Not Now; the offer
      // would otherwise count as answered and not come back.
      if (widget->objectName() == QStringLiteral("accessibilityQuestion") && widget->isVisible()) widget->hide();
    }
  });
  capture.start(20);
  VorellTest::eventually([&] { return answered.has_value(); }, 5000);

  EXPECT_EQ(answered, Answer::unanswered);
}

TEST_F(CaptureReactionsTest, ASavedImageOpensInTheEditorUnlessAQuitHoldsItBack) {
  fixture.delegate->imageSaved("/tmp/captures/2026-01-02 03.04.05.png");

  // Calling back() on an empty list is undefined, so the test stops here if nothing was recorded.
  ASSERT_FALSE(fixture.parts->calls.empty());
  EXPECT_EQ(fixture.parts->calls.back(), "openCapture 2026-01-02 03.04.05.png");
  // No quit is under way, so the image goes straight to the editor and none is kept for later.
  EXPECT_TRUE(fixture.delegate->quitting().savedDuringQuit.empty());
}

}  // namespace
