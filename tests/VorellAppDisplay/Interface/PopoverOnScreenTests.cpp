/*
 * Opens an explanation with a real pointer click and checks that it goes away however the user
 * leaves it. For each case the test builds a fresh window with an info symbol, waits until it is
 * exposed, clicks the symbol, and examines the popover's place, text and standing as the active
 * popup. Then it runs the case's own action and waits for the popover object to be destroyed.
 */
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/Popover.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

using VorellTest::serveEvents;
using VorellTest::xdotool;

// Serves events until the condition holds or two seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 2000) serveEvents(20);
  // Asked once more after the loop, so a condition that came true during the last serving of
  // events still counts.
  return condition();
}

// With --sync the pointer has arrived before the click is sent; if the move fails, no click
// follows.
bool clickAt(const QPoint& global) {
  return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
         xdotool({"click", "1"});
}

struct InfoWindow {
  QWidget window;
  // Has to be declared after the window, whose address it takes as parent; the window deletes it.
  InfoButton* info = new InfoButton(QStringLiteral("Pictures and videos are saved in this folder."), &window);
  InfoWindow() {
    window.setObjectName(QStringLiteral("infoTestWindow"));
    window.setGeometry(300, 200, 500, 400);
    info->setGeometry(100, 60, info->sizeHint().width(), info->sizeHint().height());
    window.show();
    window.raise();
    window.activateWindow();
  }
  QPoint infoCentre() const { return info->mapToGlobal(info->rect().center()); }
};

// How the user leaves the explanation.
struct LeaveCase {
  const char* name;
  // Returns whether the input could be sent, which the test asserts before it waits for the
  // closing.
  std::function<bool(InfoWindow&)> act;
};

class PopoverOnScreenTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(PopoverOnScreenTest, OpensBelowTheInfoSymbolAndClosesAsTheUserLeavesIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  InfoWindow place;
  ASSERT_TRUE(waitFor([&] { return place.window.isVisible() && place.window.windowHandle()->isExposed(); }));
  VorellTest::settle();

  ASSERT_TRUE(clickAt(place.infoCentre()));
  ASSERT_TRUE(waitFor([&] { return place.info->popover() && place.info->popover()->isVisible(); }));
  // Turns null by itself when the popover is deleted, so it can still be asked after the closing.
  QPointer<Popover> popover = place.info->popover();
  const QRect infoOnScreen(place.info->mapToGlobal(QPoint(0, 0)), place.info->size());
  // QRect::bottom() is the last row inside the rectangle: a symbol 16 high at y 260 has its bottom
  // at 275.
  EXPECT_GE(popover->faceOnScreen().top(), infoOnScreen.bottom());
  EXPECT_EQ(QApplication::activePopupWidget(), popover.data());
  auto* label = popover->findChild<QLabel*>(QStringLiteral("explanationText"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Pictures and videos are saved in this folder."));

  ASSERT_TRUE(GetParam().act(place));

  // Hiding alone would not pass: the pointer becomes null only when the object is destroyed.
  EXPECT_TRUE(waitFor([&] { return popover.isNull(); }));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The point (420, 330) lies inside the 500 by 400 window and clear of the symbol near (100, 60).
INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverOnScreenTest,
    ::testing::Values(LeaveCase{"clickElsewhereInTheWindow",
                                [](InfoWindow& place) { return clickAt(place.window.mapToGlobal(QPoint(420, 330))); }},
                      LeaveCase{"clickOutsideTheWindow", [](InfoWindow&) { return clickAt(QPoint(1500, 900)); }},
                      LeaveCase{"escape",
                                [](InfoWindow&) {
                                  return xdotool({"key", "Escape"});
                                }}),
    [](const ::testing::TestParamInfo<LeaveCase>& row) { return std::string(row.param.name); });

}  // namespace
