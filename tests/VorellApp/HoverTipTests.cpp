/*
 * Checks the timing of the one shared hover tip against a running event loop: how long it waits,
 * when it appears at once and what calls it off. The fixture shows a window with two labels as
 * anchors; a test asks for a tip, lets events run and then looks at the panel, which is null while
 * no tip is up. The tip outlives the single test, so it has to be hidden, and its short memory of
 * the last tip has to run out, before the next timings mean anything.
 */
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/HoverWatcher.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

class HoverTipTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    first = new QLabel(QStringLiteral("first"));
    second = new QLabel(QStringLiteral("second"));
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    // Far enough from any earlier tip that the first delay applies.
    HoverTip::shared().hide();
    VorellTest::runEventsFor(350);
  }
  void TearDown() override {
    HoverTip::shared().hide();
    VorellTest::runEventsFor(1);
  }

  QWidget window;
  QLabel* first = nullptr;
  QLabel* second = nullptr;
};

TEST_F(HoverTipTest, TheFirstTipWaitsAQuarterSecond) {
  HoverTip::shared().show(QStringLiteral("First"), first);

  EXPECT_TRUE(HoverTip::shared().isPending());
  EXPECT_EQ(HoverTip::shared().panel(), nullptr);
  VorellTest::runEventsFor(400);
  ASSERT_NE(HoverTip::shared().panel(), nullptr);
  EXPECT_TRUE(HoverTip::shared().panel()->isVisible());
  EXPECT_EQ(HoverTip::shared().panel()->findChild<QLabel*>(QStringLiteral("hoverTipLabel"))->text(),
            QStringLiteral("First"));
}

TEST_F(HoverTipTest, LeavingWithinTheDelayShowsNothing) {
  HoverTip::shared().show(QStringLiteral("First"), first);
  VorellTest::runEventsFor(100);

  // Hidden after 100 of the 250 ms, the request must be dropped: the next run brings the total to
  // 400 ms, by which a surviving timer would have shown the panel.
  HoverTip::shared().hide();
  VorellTest::runEventsFor(300);

  EXPECT_EQ(HoverTip::shared().panel(), nullptr);
}

TEST_F(HoverTipTest, MovingToTheNeighbourShowsItsTipAtOnce) {
  EXPECT_DOUBLE_EQ(HoverTip::shared().delaySeconds(), 0.25);
  HoverTip::shared().present(QStringLiteral("First"), first);
  EXPECT_DOUBLE_EQ(HoverTip::shared().delaySeconds(), 0);

  HoverTip::shared().hide();
  EXPECT_DOUBLE_EQ(HoverTip::shared().delaySeconds(), 0);
  HoverTip::shared().show(QStringLiteral("Second"), second);
  // 20 ms is far below the quarter second, so a panel after it proves that the wait was skipped.
  VorellTest::runEventsFor(20);

  ASSERT_NE(HoverTip::shared().panel(), nullptr);
  HoverTip::shared().hide();
  VorellTest::runEventsFor(320);
  EXPECT_DOUBLE_EQ(HoverTip::shared().delaySeconds(), 0.25);
}

TEST_F(HoverTipTest, NoTipForAHiddenWindowOrAReleasedAnchor) {
  window.hide();
  HoverTip::shared().present(QStringLiteral("First"), first);
  EXPECT_EQ(HoverTip::shared().panel(), nullptr);

  window.show();
  auto* gone = new QLabel(QStringLiteral("gone"), &window);
  HoverTip::shared().show(QStringLiteral("Gone"), gone);
  // The anchor dies while its tip is still pending, so the tip must notice this before its delay
  // ends.
  delete gone;
  VorellTest::runEventsFor(400);
  EXPECT_EQ(HoverTip::shared().panel(), nullptr);
}

TEST_F(HoverTipTest, TheWatcherFollowsThePointer) {
  first->setToolTip(QStringLiteral("First"));
  useHoverTipOn(first);
  HoverWatcher* watcher = hoverWatcherOf(first);
  ASSERT_NE(watcher, nullptr);

  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(first, &enter);
  VorellTest::runEventsFor(400);
  ASSERT_NE(HoverTip::shared().panel(), nullptr);
  GlassPanel* panel = HoverTip::shared().panel();
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));

  QEvent leave(QEvent::Leave);
  // Sent rather than posted, so the leave has been handled before the next line looks for the
  // panel.
  QCoreApplication::sendEvent(first, &leave);
  EXPECT_EQ(HoverTip::shared().panel(), nullptr);
}

}  // namespace
