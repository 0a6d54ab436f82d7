/*
 * Checks how NoticeCenter shows, replaces, times out, logs and places its notices. A center holds
 * one current notice: a newer one takes the place of the older, and a late timer or a late hide
 * meant for the older must leave the newer alone. The tests see this by comparing panels and the
 * notice generation, and they call workingNoticeTick() by hand so as not to wait for the timer.
 * Panels are deleted through the event loop, so a replaced one may outlive the call that replaced
 * it.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Log/Log.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// Each test gets a center of its own, since the fixture is built anew for every test.
class NoticeTest : public ::testing::Test {
protected:
  // A replaced notice goes at the next turn of the event loop; it goes here, so that no later
  // test finds a panel of this one's.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // True lets the center put up panels; the log tests pass false and get none.
  NoticeCenter center{true};
};

TEST_F(NoticeTest, ANewerNoticeReplacesTheOlderAtOnce) {
  // The 0.1 seconds run out while the second notice, with its 5 seconds, is still up.
  center.showNotice(QStringLiteral("First"), NoticeKind::success, MessagePlace::bottom(), 0.1);
  // A guarded pointer, because the panel is deleted during the test and is looked at again
  // afterwards.
  QPointer<GlassPanel> first = center.noticePanel();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());

  center.showNotice(QStringLiteral("Second"), NoticeKind::info, MessagePlace::bottom(), 5);
  GlassPanel* second = center.noticePanel();

  // Replaced means hidden at once; whether the panel is already deleted as well is left open here.
  EXPECT_TRUE(!first || !first->isVisible());
  EXPECT_NE(second, first.data());
  EXPECT_TRUE(second->isVisible());
  // The first notice's timed hide comes and leaves the second alone.
  VorellTest::runEventsFor(250);
  EXPECT_EQ(center.noticePanel(), second);
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(first.isNull());
}

TEST_F(NoticeTest, ANoticeGoesAwayAfterItsSeconds) {
  center.showNotice(QStringLiteral("Brief"), NoticeKind::success, MessagePlace::bottom(), 0.05);

  VorellTest::runEventsFor(200);

  EXPECT_EQ(center.noticePanel(), nullptr);
  // The text is remembered after its panel has gone.
  EXPECT_EQ(center.lastNoticeText(), QStringLiteral("Brief"));
}

TEST_F(NoticeTest, AnOrdinaryNoticeEndsTheWorkingOne) {
  center.showWorkingNotice(QStringLiteral("Exporting"));
  EXPECT_TRUE(center.workingTimerIsRunning());
  EXPECT_TRUE(center.lastNoticeIsWorking());

  center.showNotice(QStringLiteral("Exported"), NoticeKind::success, MessagePlace::bottom(), 5);
  GlassPanel* ordinary = center.noticePanel();
  // Taken after the ordinary notice is up. If it is the same at the end, neither the stray tick
  // nor the late hide has touched that notice.
  const auto generation = center.noticeGeneration();
  // Stands for a tick that arrives after the working notice has ended.
  center.workingNoticeTick();

  EXPECT_FALSE(center.workingTimerIsRunning());
  center.hideWorkingNotice();
  EXPECT_EQ(center.noticePanel(), ordinary);
  EXPECT_EQ(center.noticeGeneration(), generation);
}

TEST_F(NoticeTest, TheHourglassAlternatesStartingLow) {
  center.showWorkingNotice(QStringLiteral("Exporting"));
  // The plain symbol comes first, and each tick swaps it: hourglass, low, hourglass.
  EXPECT_EQ(center.workingSymbolShown(), "vorell.hourglass");

  center.workingNoticeTick();
  EXPECT_EQ(center.workingSymbolShown(), "vorell.hourglass.low");
  center.workingNoticeTick();
  EXPECT_EQ(center.workingSymbolShown(), "vorell.hourglass");

  center.hideWorkingNotice();
  EXPECT_EQ(center.noticePanel(), nullptr);
  // A tick after the hide must not start the timer again.
  center.workingNoticeTick();
  EXPECT_FALSE(center.workingTimerIsRunning());
}

TEST_F(NoticeTest, ASecondWorkingNoticeTakesOver) {
  center.showWorkingNotice(QStringLiteral("One"));
  // Used only to compare addresses, since the panel may be deleted once the second notice is up.
  GlassPanel* first = center.noticePanel();

  center.showWorkingNotice(QStringLiteral("Two"));

  EXPECT_NE(center.noticePanel(), first);
  EXPECT_TRUE(center.workingTimerIsRunning());
  // The tick finds a working notice still current, the second one, and so keeps the timer going.
  center.workingNoticeTick();
  EXPECT_TRUE(center.workingTimerIsRunning());
}

TEST_F(NoticeTest, HidingWithoutAWorkingNoticeDoesNothing) {
  center.showNotice(QStringLiteral("Saved"), NoticeKind::success, MessagePlace::bottom(), 5);
  // An unchanged generation shows that the hide left the ordinary notice alone and did not just
  // put up another like it.
  const auto generation = center.noticeGeneration();

  center.hideWorkingNotice();

  EXPECT_EQ(center.noticeGeneration(), generation);
  EXPECT_NE(center.noticePanel(), nullptr);
}

// A kind of notice with the mark its log line carries: '!' for warning and failure, a space for
// the others. PrintTo lets a failure name the row.
struct LogCase {
  const char* name;
  NoticeKind kind;
  char mark;
  friend void PrintTo(const LogCase& row, std::ostream* out) { *out << row.name; }
};

class NoticeLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(NoticeLogTest, EveryNoticeIsLoggedWithItsLevel) {
  NoticeCenter hidden(false);
  const QString text = QStringLiteral("Notice of kind %1").arg(GetParam().name);

  hidden.showNotice(text, GetParam().kind, MessagePlace::top(), 3);

  // The newest line is taken to be this notice's, so nothing else may log between showNotice and
  // here.
  const auto lines = recentLogLines();
  ASSERT_FALSE(lines.empty());
  const std::string& line = lines.back();
  // Keeps the reads below in range. The mark is at index 9 and the text starts at 11, so "Notice
  // of kind info", 19 characters long, makes a line of 30.
  ASSERT_GT(line.size(), 11u);
  EXPECT_EQ(line[9], GetParam().mark);
  EXPECT_EQ(line.substr(11), text.toStdString());
  // A center without panels still logs the notice and remembers its text and place.
  EXPECT_EQ(hidden.noticePanel(), nullptr);
  EXPECT_EQ(hidden.lastNoticeText(), text);
  EXPECT_EQ(hidden.lastNoticePlace(), MessagePlace::top());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeLogTest,
                         ::testing::Values(LogCase{"success", NoticeKind::success, ' '},
                                           LogCase{"info", NoticeKind::info, ' '},
                                           LogCase{"warning", NoticeKind::warning, '!'},
                                           LogCase{"failure", NoticeKind::failure, '!'},
                                           LogCase{"working", NoticeKind::working, ' '}),
                         VorellTest::CaseName{});

TEST_F(NoticeTest, LongTextWrapsAndTheCornersStayAt24) {
  const QString longText = QStringLiteral(
      "The capture could not be written to the captures folder because the disk is full; free some space and "
      "try again.");

  center.showNotice(longText, NoticeKind::failure, MessagePlace::bottom(), 5);

  GlassPanel* panel = center.noticePanel();
  auto* label = panel->findChild<QLabel*>(QStringLiteral("noticeText"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->width(), 480);
  // At least two lines: with a line height of 15 the label must be higher than 29.
  EXPECT_GT(label->height(), 2 * QFontMetrics(label->font()).height() - 1);
  EXPECT_DOUBLE_EQ(panel->glass()->cornerRadius(), 24);
  // The fixed parts add up to 550, so a symbol 20 wide would make a panel of 570.
  EXPECT_EQ(panel->width(),
            18 + 22 + 480 + 10 + panel->findChild<QLabel*>(QStringLiteral("noticeSymbol"))->width() + 20);
}

TEST_F(NoticeTest, ThePanelSitsWherePlacementSays) {
  center.showNotice(QStringLiteral("Placed"), NoticeKind::info, MessagePlace::bottom(), 5);

  GlassPanel* panel = center.noticePanel();
  const PlacementScreens space = currentPlacementScreens();
  const QSizeF size(panel->size());
  // The expected place is worked out from the size of the panel as shown, so the notice has to be
  // up first.
  const QPointF origin =
      placeMessage(MessagePlace::bottom(), space.messageScreens(), {}, size, pointerLocation(space), 10);

  // The origin is turned into a window position and rounded to whole pixels, as pos() holds
  // integers.
  EXPECT_EQ(panel->pos(), space.windowPosition(origin, size).toPoint());
  // Clicks pass through the notice to what lies beneath, and it does not take the keyboard focus.
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(NoticeTest, KeepClearViewsCountOnlyWhileTheyShow) {
  QWidget window;
  window.setGeometry(0, 0, 400, 300);
  auto* timeline = new QWidget(&window);
  timeline->setGeometry(50, 200, 300, 60);
  auto* empty = new QWidget(&window);
  empty->setGeometry(0, 0, 0, 0);
  center.addKeepClearView(timeline);
  center.addKeepClearView(empty);
  // Added twice on purpose: the timeline must still give a single rectangle, and the view without
  // a size none.
  center.addKeepClearView(timeline);
  const PlacementScreens space = currentPlacementScreens();

  // The views are registered, but their window has not been shown yet.
  EXPECT_TRUE(center.keepClearRects(space).empty());
  window.show();
  VorellTest::runEventsFor(20);
  const auto rects = center.keepClearRects(space);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects.front(), placementRect(space, timeline, timeline->rect()));

  timeline->hide();
  EXPECT_TRUE(center.keepClearRects(space).empty());
  timeline->show();
  // The timeline itself is not hidden here; its minimized window alone takes it out of the count.
  window.showMinimized();
  EXPECT_TRUE(center.keepClearRects(space).empty());
}

}  // namespace
