/*
 * Checks which windows WindowsAside takes aside and what it brings back. The main test builds real
 * windows from a list of kinds, runs a list of steps on them in order, and then compares the
 * windows held before the first return and the visibility at the end. A second table asks
 * stepsAside about each kind directly, and the last tests cover child widgets, null and a window
 * that was passed in but not taken. The windows stay owned by the tests; WindowsAside is handed
 * plain pointers.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellApp/Shell/WindowsAside.h"

#include <QCloseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vorell;

namespace {

// ownPanel and hidden are ordinary titled windows by their flags: the first is also registered as
// an own panel, the second is never shown.
enum class Kind { titled, dialog, borderless, tool, popup, ownPanel, hidden };

// A window that may refuse to close, as one with unsaved work does.
class Window final : public QWidget {
public:
  // Read when the close event arrives, so a test can switch it on after the window has stepped
  // aside.
  bool refusesToClose = false;

protected:
  void closeEvent(QCloseEvent* event) override {
    if (refusesToClose) {
      // An ignored event makes QWidget::close return false and leaves the window as it was. An
      // accepted one hides it without deleting it, so the unique_ptr still owns it.
      event->ignore();
    } else {
      event->accept();
    }
  }
};

std::unique_ptr<Window> makeWindow(Kind kind) {
  auto window = std::make_unique<Window>();
  switch (kind) {
    case Kind::titled:
    case Kind::hidden:
    case Kind::ownPanel:
      break;
    case Kind::dialog:
      // Flags are set before show, because setWindowFlags hides a widget that is already visible.
      window->setWindowFlags(Qt::Dialog);
      break;
    case Kind::borderless:
      window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
      break;
    case Kind::tool:
      window->setWindowFlags(Qt::Tool);
      break;
    case Kind::popup:
      window->setWindowFlags(Qt::Popup);
      break;
  }
  window->resize(200, 150);
  if (kind != Kind::hidden) window->show();
  // Must follow show: a widget has no window handle until its native window is created.
  if (kind == Kind::ownPanel) registerOwnPanel(window->windowHandle());
  return window;
}

// What happens to the windows, in order.
enum class Step { asideAll, asideLast, back, closeFirst, refuseCloseFirst, deleteFirst, hideFirst };

struct AsideCase {
  const char* name;
  std::vector<Kind> windows;
  // The steps named First act on the front of `windows`, asideLast on its back. No First step may
  // follow deleteFirst, which leaves a null pointer in front.
  std::vector<Step> steps;
  // Indices into `windows`, front to back, held aside after the steps before the first `back`.
  std::vector<std::size_t> heldAside;
  // Whether each window still there shows after all steps.
  std::vector<bool> visibleAtEnd;
  friend void PrintTo(const AsideCase& row, std::ostream* out) { *out << row.name; }
};

class WindowsAsideTest : public ::testing::TestWithParam<AsideCase> {};

TEST_P(WindowsAsideTest, TitledWindowsStepAsideAndComeBack) {
  const AsideCase& row = GetParam();
  std::vector<std::unique_ptr<Window>> windows;
  for (Kind kind : row.windows) windows.push_back(makeWindow(kind));
  auto raw = [&windows] {
    std::vector<QWidget*> result;
    for (const auto& window : windows) result.push_back(window.get());
    return result;
  };
  // Declared after the windows, so it is destroyed before them.
  WindowsAside aside;
  std::vector<QWidget*> held;
  bool broughtBack = false;

  for (Step step : row.steps) {
    switch (step) {
      case Step::asideAll:
        aside.putAside(raw());
        break;
      case Step::asideLast:
        aside.putAside({windows.back().get()});
        break;
      case Step::back:
        // The list is read before bringBack empties it, and just once. In backTwiceRestoresOnce a
        // second reading would replace windows 0 and 1 with an empty list.
        if (!broughtBack) held = aside.windowsAside();
        broughtBack = true;
        aside.bringBack();
        break;
      case Step::closeFirst:
        windows.front()->close();
        break;
      case Step::refuseCloseFirst:
        windows.front()->refusesToClose = true;
        windows.front()->close();
        break;
      case Step::deleteFirst:
        // The emptied slot stays in the vector, so the indices of the other windows still match
        // the row.
        windows.front().reset();
        break;
      case Step::hideFirst:
        windows.front()->hide();
        break;
    }
  }

  std::vector<QWidget*> expectedHeld;
  for (std::size_t index : row.heldAside) expectedHeld.push_back(windows[index] ? windows[index].get() : nullptr);
  // A deleted window has no address to compare, so it drops out of the expected list.
  std::erase(expectedHeld, nullptr);
  EXPECT_EQ(held, expectedHeld);
  // Holds for each row because each ends with back.
  EXPECT_FALSE(aside.holdsWindows());
  ASSERT_EQ(windows.size(), row.visibleAtEnd.size());
  for (std::size_t index = 0; index < windows.size(); ++index) {
    // A deleted window is passed over. The false for window 0 in deletedWhileAsideIsSkipped just
    // keeps the two lists equally long.
    if (windows[index]) {
      EXPECT_EQ(windows[index]->isVisible(), row.visibleAtEnd[index]) << "window " << index;
    }
  }
}

using K = Kind;
using S = Step;

// In the first row windows 0 and 4 are held; window 5 is titled but was not showing, so it is
// neither held nor shown at the end. In asideTwiceKeepsTheFirstList window 1 goes aside first, and
// the later call for both adds nothing, so the list stays at 1. An accepted close or a deletion
// takes window 0 off the list, while a refused close leaves it there to come back.
INSTANTIATE_TEST_SUITE_P(Table, WindowsAsideTest,
                         ::testing::Values(AsideCase{"titledAndDialogsGoUntitledAndPanelsStay",
                                                     {K::titled, K::borderless, K::tool, K::ownPanel, K::dialog,
                                                      K::hidden},
                                                     {S::asideAll, S::back},
                                                     {0, 4},
                                                     {true, true, true, true, true, false}},
                                           AsideCase{"asideTwiceKeepsTheFirstList",
                                                     {K::titled, K::titled},
                                                     {S::asideLast, S::asideAll, S::back},
                                                     {1},
                                                     {true, true}},
                                           AsideCase{"backTwiceRestoresOnce",
                                                     {K::titled, K::titled},
                                                     {S::asideAll, S::back, S::hideFirst, S::back},
                                                     {0, 1},
                                                     {false, true}},
                                           AsideCase{"closedWhileAsideStaysClosed",
                                                     {K::titled, K::titled},
                                                     {S::asideAll, S::closeFirst, S::back},
                                                     {1},
                                                     {false, true}},
                                           AsideCase{"refusedCloseComesBack",
                                                     {K::titled, K::titled},
                                                     {S::asideAll, S::refuseCloseFirst, S::back},
                                                     {0, 1},
                                                     {true, true}},
                                           AsideCase{"deletedWhileAsideIsSkipped",
                                                     {K::titled, K::titled},
                                                     {S::asideAll, S::deleteFirst, S::back},
                                                     {1},
                                                     {false, true}},
                                           AsideCase{"nothingAsideBringsNothing", {K::titled}, {S::back}, {}, {true}}),
                         VorellTest::CaseName{});

struct KindCase {
  const char* name;
  Kind kind;
  bool stepsAside;
  friend void PrintTo(const KindCase& row, std::ostream* out) { *out << row.name; }
};

class StepsAsideTest : public ::testing::TestWithParam<KindCase> {};

// Popups close by themselves when other windows come and go, so they are asked apart.
TEST_P(StepsAsideTest, OnlyTitledWindowsThatAreNotPanels) {
  auto window = makeWindow(GetParam().kind);

  EXPECT_EQ(WindowsAside::stepsAside(window.get()), GetParam().stepsAside);
}

// hiddenTitled is true here although putAside passes over a hidden window in the table above:
// stepsAside judges the kind of window, not whether it is showing.
INSTANTIATE_TEST_SUITE_P(Table, StepsAsideTest,
                         ::testing::Values(KindCase{"titled", Kind::titled, true},
                                           KindCase{"dialog", Kind::dialog, true},
                                           KindCase{"hiddenTitled", Kind::hidden, true},
                                           KindCase{"borderless", Kind::borderless, false},
                                           KindCase{"tool", Kind::tool, false}, KindCase{"popup", Kind::popup, false},
                                           KindCase{"ownPanel", Kind::ownPanel, false}),
                         VorellTest::CaseName{});

TEST(StepsAsideChildTest, AChildWidgetIsNoWindow) {
  QWidget parent;
  // The parent makes this a part of another window instead of a window of its own.
  QWidget child(&parent);

  EXPECT_FALSE(WindowsAside::stepsAside(&child));
  EXPECT_FALSE(WindowsAside::stepsAside(nullptr));
}

// Closes of windows that were never aside pass untouched.
TEST(WindowsAsideCloseTest, OtherWindowsCloseAsUsual) {
  auto aside = std::make_unique<WindowsAside>();
  auto kept = makeWindow(Kind::titled);
  auto other = makeWindow(Kind::tool);
  other->refusesToClose = true;
  // Both are passed in, but a tool window does not step aside, so just `kept` is held.
  aside->putAside({kept.get(), other.get()});

  // Closed while `kept` is still aside. The window's own refusal has to reach the caller as false,
  // and bringing the others back must not change that.
  const bool closed = other->close();
  aside->bringBack();

  EXPECT_FALSE(closed);
  EXPECT_TRUE(other->isVisible());
  EXPECT_TRUE(kept->isVisible());
}

}  // namespace
