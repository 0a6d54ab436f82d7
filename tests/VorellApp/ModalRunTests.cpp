/*
 * Checks that runModalPanel puts a dialog off to a later turn of the event loop, admits one run at
 * a time and hands the result to its callback. The tests queue a run, let a filter on the dialog
 * answer it from inside, and turn the loop until modalInProgress() is false. Beeps are compared
 * with a count taken beforehand, so those of earlier tests do not matter.
 */
#include "VorellApp/Interface/ModalRun.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vorell;

namespace {

// Answers the dialog with `result` as soon as it shows, from inside its own modal loop.
class AnswerWhenShown : public QObject {
public:
  // The filter is a child of the dialog it watches and is deleted with it, which is why the tests
  // never delete one.
  AnswerWhenShown(QDialog* dialog, int result) : QObject(dialog), dialog_(dialog), result_(result) {
    dialog->installEventFilter(this);
  }
  int timesShown = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) {
      ++timesShown;
      // The Show event arrives while the dialog is still on its way up, so done() is queued for a
      // later turn. With the dialog as context the call is dropped if the dialog is destroyed
      // first, and the captured copies do not need the filter.
      QMetaObject::invokeMethod(
          dialog_, [dialog = dialog_, result = result_] { dialog->done(result); }, Qt::QueuedConnection);
    }
    // False passes the event on, so the dialog still handles its own Show.
    return false;
  }

private:
  QDialog* dialog_;
  int result_;
};

// Gives up after 200 turns, so a run that never ends fails the expectations that follow and does
// not hang the test.
void waitUntilDone() {
  for (int turn = 0; turn < 200 && modalInProgress(); ++turn) VorellTest::runEventsFor(5);
}

TEST(ModalRunTest, RunsOnTheNextTurnAndRefusesASecondRunWithABeep) {
  QDialog first;
  QDialog second;
  auto* firstAnswer = new AnswerWhenShown(&first, 7);
  auto* secondAnswer = new AnswerWhenShown(&second, 8);
  std::vector<int> responses;
  bool inProgressDuringThen = false;
  const auto beepsBefore = systemBeepCount();

  runModalPanel(&first, [&](int response) {
    responses.push_back(response);
    inProgressDuringThen = modalInProgress();
  });
  // Read before the loop turns: a run started inside the call would have shown the dialog by now.
  const bool shownAtOnce = firstAnswer->timesShown > 0;
  runModalPanel(&second, [&](int response) { responses.push_back(response); });
  const bool inProgressBeforeTurn = modalInProgress();
  waitUntilDone();

  EXPECT_FALSE(shownAtOnce);
  EXPECT_TRUE(inProgressBeforeTurn);
  EXPECT_EQ(responses, std::vector<int>{7});
  // The run still counts as in progress while its callback runs, and the next test builds on that.
  EXPECT_TRUE(inProgressDuringThen);
  EXPECT_EQ(systemBeepCount(), beepsBefore + 1);
  EXPECT_EQ(firstAnswer->timesShown, 1);
  EXPECT_EQ(secondAnswer->timesShown, 0);
  EXPECT_FALSE(modalInProgress());
}

TEST(ModalRunTest, ARunAskedFromInsideThenIsRefusedAndALaterOneRuns) {
  QDialog first;
  QDialog nested;
  QDialog later;
  new AnswerWhenShown(&first, 1);
  auto* nestedAnswer = new AnswerWhenShown(&nested, 2);
  new AnswerWhenShown(&later, 3);
  std::vector<int> responses;
  const auto beepsBefore = systemBeepCount();

  runModalPanel(&first, [&](int response) {
    responses.push_back(response);
    // Asked while the first run is still held by its own callback, so it is refused with a beep
    // and 2 never reaches the responses.
    runModalPanel(&nested, [&](int inner) { responses.push_back(inner); });
  });
  waitUntilDone();
  runModalPanel(&later, [&](int response) { responses.push_back(response); });
  waitUntilDone();

  EXPECT_EQ(responses, (std::vector<int>{1, 3}));
  EXPECT_EQ(nestedAnswer->timesShown, 0);
  EXPECT_EQ(systemBeepCount(), beepsBefore + 1);
  EXPECT_FALSE(modalInProgress());
}

TEST(ModalRunTest, ADialogGoneBeforeItsTurnAnswersRejectedAndFreesTheRun) {
  auto* dialog = new QDialog;
  std::vector<int> responses;

  runModalPanel(dialog, [&](int response) { responses.push_back(response); });
  // The run is only queued so far. Its callback must still be called, or the run would stay taken
  // and block later ones.
  delete dialog;
  waitUntilDone();

  EXPECT_EQ(responses, std::vector<int>{QDialog::Rejected});
  EXPECT_FALSE(modalInProgress());
}

// A panel that deletes itself on closing is still there when its answer is read (the file
// chosen in an Open panel), and goes afterwards.
TEST(ModalRunTest, ADialogThatDeletesItselfIsStillThereForItsAnswer) {
  auto* dialog = new QDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("chosen"));
  new AnswerWhenShown(dialog, QDialog::Accepted);
  // Turns null when the dialog is destroyed, so the callback would read an empty name if the
  // dialog went too early.
  const QPointer<QDialog> guard(dialog);
  QString readInThen;

  runModalPanel(dialog, [&](int) { readInThen = guard ? guard->objectName() : QString(); });
  waitUntilDone();
  // A deferred deletion may still be queued when the run is over; it is delivered here so that the
  // guard can be checked at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(readInThen, QStringLiteral("chosen"));
  EXPECT_TRUE(guard.isNull());
}

}  // namespace
