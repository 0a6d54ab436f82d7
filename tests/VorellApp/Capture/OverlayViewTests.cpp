/*
 * Drives the capture overlay with synthetic Qt events and checks what it answers, outlines and
 * reads out. The helpers turn a point in the view into an event and deliver it at once, so a test
 * can read the view's state or the recorded answers on its next line. Gesture, key and hover tests
 * run without an element locator; lookup tests pass a HeldLocator, so the test decides when, and
 * in what order, answers arrive. The shared display starts at x 1440: windows and locator requests
 * are in global coordinates, while regions and outlines are in the view's.
 */
#include "VorellApp/Capture/ElementLocator.h"
#include "VorellApp/Capture/OverlayView.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <QCoreApplication>

#include <functional>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Vorell {
// Readable answers in failures (found by argument lookup).
inline void PrintTo(const CaptureTarget& target, std::ostream* out) {
  *out << "target " << static_cast<int>(target.kind()) << " id " << target.id() << " ";
  ::PrintTo(target.rect(), out);
}
}  // namespace Vorell

using namespace Vorell;

namespace {

// Must differ from the process numbers of the other windows here (500, 501, 502), as the overlay
// tells its own windows from the rest by this number.
constexpr std::int32_t ownPID = 900;
// A display right of the primary one, so every answer shows the conversion between
// the global space and the view's.
const Display display{7, QRectF(1440, 0, 800, 600), 2};
// In the view this covers x 100 to 400 and y 100 to 300, since 1540 - 1440 = 100. The points (150,
// 150) and (250, 150) used below both lie in it.
const WindowSnapshot editor{11, QRectF(1540, 100, 300, 200), 0, 500, 1};
// Lies at (400, 300, 200, 200) in the view, so a click at (450, 350) lands on it and must choose
// nothing.
const WindowSnapshot ownPanel{12, QRectF(1840, 300, 200, 200), 0, ownPID, 1};
// Starts at x 700 in the view and is 400 wide, so it runs to 1100 on a display that ends at 800.
// Only its first 100 points can be outlined.
const WindowSnapshot overTheEdge{13, QRectF(2140, 400, 400, 150), 0, 501, 1};

// sendEvent delivers before it returns and leaves the event with the caller, so the events can
// live on the stack and no event loop has to run.
void send(QWidget& view, QEvent& event) {
  QCoreApplication::sendEvent(&view, &event);
}

// Builds the event as Qt reports it: a move names no button of its own, while a press or release
// names the left one. The held buttons are passed apart, because they are what tells a drag from a
// hover.
void mouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, view.mapToGlobal(at), button, held, modifiers);
  send(view, event);
}

void move(QWidget& view, QPointF at) {
  mouse(view, QEvent::MouseMove, at, Qt::NoButton);
}
// Stops with the button still down, so that a test can look at the selection before it calls
// release.
void drag(QWidget& view, QPointF from, QPointF to) {
  mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
}
// Passes no held buttons, since Qt leaves the button just released out of that set.
void release(QWidget& view, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
}
void key(QWidget& view, Qt::Key which, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier, text);
  send(view, event);
}

// A view over the display with its finishing answers and magnifier toggles recorded.
struct ViewUnderTest {
  // Stands before the view because the view's callback writes here: members are destroyed in
  // reverse order, so the view goes first. An entry of nullopt is an answer too, the one for
  // giving up, and differs from an empty list.
  std::vector<std::optional<CaptureTarget>> answers;
  int toggles = 0;
  OverlayView view{display,
                   {editor, ownPanel, overTheEdge},
                   ownPID,
                   nullptr,
                   true,
                   false,
                   [this](std::optional<CaptureTarget> answer) { answers.push_back(answer); }};

  ViewUnderTest() {
    view.setToggleMagnifier([this] { ++toggles; });
    view.show();
  }
};

// One press and release with what they should lead to. The two optionals vary apart: a thin drag
// shows a readout but gives no answer, and a click on a window shows no selection but gives one.
struct GestureCase {
  const char* name;
  QPointF press;
  QPointF release;
  std::optional<QString> readoutWhileDown;  // none: no selection shown while down
  std::optional<CaptureTarget> answer;      // none: nothing chosen, the selection goes on
  // GoogleTest finds this by argument lookup and so prints a failing row by its name instead of
  // dumping its bytes.
  friend void PrintTo(const GestureCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayViewGestureTest : public ::testing::TestWithParam<GestureCase> {};

TEST_P(OverlayViewGestureTest, AnswersWhatThePressAndReleaseChose) {
  const auto& row = GetParam();
  ViewUnderTest subject;
  // Puts the pointer over the place first, as a real mouse would, so the press starts from a
  // settled hover.
  move(subject.view, row.press);

  drag(subject.view, row.press, row.release);
  // Taken as a copy before the release, which ends the gesture and may change the picture's state.
  const OverlayState whileDown = subject.view.picture().state();
  release(subject.view, row.release);

  if (row.readoutWhileDown) {
    // Fatal rather than a mere expectation: without a selection the checks on its readout would
    // say nothing useful.
    ASSERT_TRUE(whileDown.selection.has_value());
    EXPECT_EQ(whileDown.readout, row.readoutWhileDown);
    EXPECT_FALSE(whileDown.hoveredWindow.has_value());
  } else {
    EXPECT_FALSE(whileDown.selection.has_value());
  }
  if (row.answer) {
    // Has to stop the test when the list is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(subject.answers.size(), 1u);
    EXPECT_EQ(subject.answers.front(), row.answer);
  } else {
    EXPECT_TRUE(subject.answers.empty());
  }
  // A gesture that chose nothing says so, as an unknown key does, rather than nothing at all.
  EXPECT_EQ(subject.view.beeps(), row.answer ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayViewGestureTest,
    ::testing::Values(
        GestureCase{"dragGivesPixelAlignedRegion",
                    {10.3, 10.3},
                    {20.6, 120.6},
                    QString::fromUtf8("20 \xC3\x97 220"),
                    CaptureTarget::region(7, QRectF(10.5, 10.5, 10, 110))},
        GestureCase{"backwardDragGivesTheSameRegion",
                    {20.6, 120.6},
                    {10.3, 10.3},
                    QString::fromUtf8("20 \xC3\x97 220"),
                    CaptureTarget::region(7, QRectF(10.5, 10.5, 10, 110))},
        GestureCase{"dragPastTheEdgeIsCutThere",
                    {700, 500},
                    {900, 700},
                    QString::fromUtf8("200 \xC3\x97 200"),
                    CaptureTarget::region(7, QRectF(700, 500, 100, 100))},
        GestureCase{"clickGivesTheWindowUnderIt",
                    {150, 150},
                    {150, 150},
                    std::nullopt,
                    CaptureTarget::window(11, QRectF(1540, 100, 300, 200))},
        GestureCase{"releaseTwoAndAHalfAwayIsAClick",
                    {150, 150},
                    {152.5, 150},
                    std::nullopt,
                    CaptureTarget::window(11, QRectF(1540, 100, 300, 200))},
        GestureCase{"windowCutByTheDisplayIsAnsweredWhole",
                    {750, 450},
                    {750, 450},
                    std::nullopt,
                    CaptureTarget::window(13, QRectF(2140, 400, 400, 150))},
        GestureCase{"clickOnTheDesktopChoosesNothing", {50, 500}, {50, 500}, std::nullopt, std::nullopt},
        GestureCase{"clickOnOwnWindowChoosesNothing", {450, 350}, {450, 350}, std::nullopt, std::nullopt},
        GestureCase{
            "thinDragChoosesNothing", {100, 400}, {110, 401.5}, QString::fromUtf8("20 \xC3\x97 3"), std::nullopt}),
    VorellTest::CaseName());

struct KeyCase {
  const char* name;
  Qt::Key key;
  const char* text;
  // Needed next to the answer, because nullopt alone is ambiguous: Escape finishes with nullopt,
  // while M and unknown keys do not finish at all.
  bool finishes;
  std::optional<CaptureTarget> answer;
  int toggles;
  int beeps;
  friend void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayViewKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Sends one key to a fresh view without any pointer movement, so the keys must work before the
// pointer has been seen. The answer count is checked in both cases, which catches a key that
// finishes when it should not.
TEST_P(OverlayViewKeyTest, KeysChooseTheDisplayGiveUpOrSwitchTheMagnifier) {
  const auto& row = GetParam();
  ViewUnderTest subject;

  key(subject.view, row.key, QString::fromUtf8(row.text));

  ASSERT_EQ(subject.answers.size(), row.finishes ? 1u : 0u);
  if (row.finishes) {
    EXPECT_EQ(subject.answers.front(), row.answer);
  }
  EXPECT_EQ(subject.toggles, row.toggles);
  EXPECT_EQ(subject.view.beeps(), row.beeps);
}

// Each row expects just one effect: an answer, a toggle or a beep. Return belongs to the keys that
// only beep here, so it does not accept the hovered window.
INSTANTIATE_TEST_SUITE_P(Table, OverlayViewKeyTest,
                         ::testing::Values(KeyCase{"fChoosesTheDisplay", Qt::Key_F, "f", true,
                                                   CaptureTarget::display(7), 0, 0},
                                           KeyCase{"escapeGivesUp", Qt::Key_Escape, "\x1b", true, std::nullopt, 0, 0},
                                           KeyCase{"mSwitchesTheMagnifier", Qt::Key_M, "m", false, std::nullopt, 1, 0},
                                           KeyCase{"otherLetterBeeps", Qt::Key_Q, "q", false, std::nullopt, 0, 1},
                                           KeyCase{"returnBeeps", Qt::Key_Return, "\r", false, std::nullopt, 0, 1}),
                         VorellTest::CaseName());

TEST(OverlayViewTest, HoverReadsThePointersPixelsAndOutlinesTheWindowInViewSpace) {
  ViewUnderTest subject;

  // At scale 2 this is pixel (241.4, 296.4), read out as 241, 296. In global space it is (1560.7,
  // 148.2), inside the editor, whose outline must come back shifted by 1440 to x 100.
  move(subject.view, {120.7, 148.2});
  const OverlayState state = subject.view.picture().state();

  EXPECT_EQ(state.readout, QStringLiteral("241, 296"));
  ASSERT_TRUE(state.hoveredWindow.has_value());
  EXPECT_EQ(*state.hoveredWindow, QRectF(100, 100, 300, 200));
  EXPECT_FALSE(state.selection.has_value());
  EXPECT_TRUE(state.showsMagnifier);
}

TEST(OverlayViewTest, HoveredWindowIsCutAtTheDisplaysEdge) {
  ViewUnderTest subject;

  // Global (2190, 450), inside the window that runs off the display. Its outline would be 400 wide
  // in the view but is cut to the 100 points from 700 to 800; the gesture table shows that a click
  // here still answers the whole frame.
  move(subject.view, {750, 450});

  ASSERT_TRUE(subject.view.picture().state().hoveredWindow.has_value());
  EXPECT_EQ(*subject.view.picture().state().hoveredWindow, QRectF(700, 400, 100, 150));
}

TEST(OverlayViewTest, LeavingForgetsPointerAndHover) {
  ViewUnderTest subject;
  move(subject.view, {150, 150});

  // Nothing but the Leave event tells the view that the pointer has gone, so it alone has to clear
  // the pointer, the hover and the readout. Otherwise a stale position would stay on screen.
  QEvent leave(QEvent::Leave);
  send(subject.view, leave);

  EXPECT_FALSE(subject.view.pointer().has_value());
  EXPECT_FALSE(subject.view.hover().has_value());
  EXPECT_FALSE(subject.view.picture().state().readout.has_value());
  EXPECT_FALSE(subject.view.picture().layout().showsReadout);
}

TEST(OverlayViewTest, AFailedGestureLeavesTheSelectionOpenForTheNext) {
  ViewUnderTest subject;
  move(subject.view, {50, 500});
  // A click on the bare desktop, which answers nothing. The callback must not fire for it, or the
  // overlay's owner would take the capture as finished.
  drag(subject.view, {50, 500}, {50, 500});
  release(subject.view, {50, 500});

  // The drag starts with no move before it, so it also shows that nothing of the failed press at
  // (50, 500) is left: the region starts at (10, 10).
  drag(subject.view, {10, 10}, {30, 40});
  release(subject.view, {30, 40});

  ASSERT_EQ(subject.answers.size(), 1u);
  EXPECT_EQ(subject.answers.front(), CaptureTarget::region(7, QRectF(10, 10, 20, 30)));
}

TEST(OverlayViewTest, TheSameReadoutIsDrawnOnce) {
  ViewUnderTest subject;
  move(subject.view, {10, 10});
  const int drawn = subject.view.picture().readoutDrawings();

  // Pixel (20.4, 20.2) reads 20, 20 just as (10, 10) did, so it causes no drawing. The next move,
  // to x 11, reads 22, 20 and accounts for the single extra one.
  move(subject.view, {10.2, 10.1});
  move(subject.view, {11, 10});

  EXPECT_EQ(subject.view.picture().readoutDrawings(), drawn + 1);
  EXPECT_EQ(subject.view.picture().readoutString(), QStringLiteral("22, 20"));
}

// A locator that keeps every request until the test answers it.
class HeldLocator final : public ElementLocator {
public:
  struct Request {
    std::int32_t process;
    QPointF point;
    Completion completion;
  };
  // In the order asked: front() is the oldest request and back() the newest. Answered requests
  // stay in the list, so its size counts every lookup ever started.
  std::vector<Request> requests;
  void locate(std::int32_t process, const QPointF& point, Completion completion) override {
    requests.push_back({process, point, std::move(completion)});
  }
};

// At most one lookup runs at a time. Moves made meanwhile only mark that another is wanted, and
// when the answer comes one request goes out for the latest place, so a slow locator is not
// flooded.
TEST(OverlayViewLookupTest, MovesDuringALookupCollapseIntoOneMoreLookup) {
  HeldLocator locator;
  std::vector<std::optional<CaptureTarget>> answers;
  OverlayView view(display, {editor}, ownPID, &locator, false, false,
                   [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  move(view, {150, 150});
  move(view, {160, 150});
  move(view, {170, 150});
  // Read before the first answer, because that answer starts the second request and clears the
  // wanted mark.
  const std::size_t whileRunning = locator.requests.size();
  const bool wanted = view.lookupWanted();

  // An answer without elements. The hover stays on the whole editor window, and the waiting lookup
  // is sent from within this call.
  locator.requests.front().completion({});

  EXPECT_EQ(whileRunning, 1u);
  EXPECT_TRUE(wanted);
  ASSERT_EQ(locator.requests.size(), 2u);
  EXPECT_EQ(locator.requests.front().process, 500);
  EXPECT_EQ(locator.requests.front().point, QPointF(1590, 150));
  // View x 170 plus 1440. The place in between, 1600, is never asked for.
  EXPECT_EQ(locator.requests.back().point, QPointF(1610, 150));
  EXPECT_FALSE(view.lookupWanted());
  EXPECT_TRUE(view.lookupInFlight());
  ASSERT_TRUE(view.hover().has_value());
  EXPECT_EQ(view.hover()->window.id, 11u);
}

TEST(OverlayViewLookupTest, ALookupThatComesBackAfterThePointerLeftTheWindowIsIgnored) {
  HeldLocator locator;
  OverlayView view(display, {editor}, ownPID, &locator, false, false, [](std::optional<CaptureTarget>) {});
  move(view, {150, 150});
  // Over the bare desktop, so no window is hovered and there is nothing to look up next.
  move(view, {50, 500});

  // The answer fits the editor, but the pointer has left it. Taking it would bring back an outline
  // under no pointer; it must only end the running lookup.
  locator.requests.front().completion({ElementCandidate{QRectF(1540, 100, 300, 200), QStringLiteral("AXWindow")}});

  EXPECT_FALSE(view.hover().has_value());
  EXPECT_FALSE(view.lookupInFlight());
}

// With Ctrl held the view does not even ask the locator, so the hover is the window alone and no
// later answer can narrow it to a part.
TEST(OverlayViewLookupTest, CtrlHeldPicksWholeWindowsWithoutAskingForParts) {
  HeldLocator locator;
  OverlayView view(display, {editor}, ownPID, &locator, false, false, [](std::optional<CaptureTarget>) {});

  mouse(view, QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::ControlModifier);

  EXPECT_TRUE(locator.requests.empty());
  ASSERT_TRUE(view.hover().has_value());
  EXPECT_FALSE(view.hover()->part.has_value());
}

// What the locator finds under (1590, 150) in the editor: a row of a sidebar list.
const std::vector<ElementCandidate> sidebarChain{{QRectF(1540, 140, 120, 20), QStringLiteral("AXRow")},
                                                 {QRectF(1540, 100, 120, 200), QStringLiteral("AXList")},
                                                 {QRectF(1540, 100, 300, 200), QStringLiteral("AXWindow")}};

// Follows a part from the locator's answer to the captured region. The chain runs from the
// innermost element outwards, and the part picked from it is the list, neither the row under the
// pointer nor the whole window.
TEST(OverlayViewLookupTest, APickedPartIsOutlinedAndAClickCapturesJustThatPart) {
  HeldLocator locator;
  std::vector<std::optional<CaptureTarget>> answers;
  OverlayView view(display, {editor}, ownPID, &locator, false, false,
                   [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  move(view, {150, 150});

  locator.requests.front().completion(sidebarChain);

  ASSERT_TRUE(view.hover().has_value());
  // The hover keeps the part in global coordinates, while the outline and the answered region are
  // the same rectangle moved left by 1440, from x 1540 to 100.
  EXPECT_EQ(view.hover()->part, QRectF(1540, 100, 120, 200));
  EXPECT_EQ(view.picture().state().hoveredWindow, QRectF(100, 100, 120, 200));
  mouse(view, QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton);
  release(view, {150, 150});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], CaptureTarget::region(display.id, QRectF(100, 100, 120, 200)));
}

TEST(OverlayViewLookupTest, CtrlAtTheClickTakesTheWholeWindowOverAnOutlinedPart) {
  HeldLocator locator;
  std::vector<std::optional<CaptureTarget>> answers;
  OverlayView view(display, {editor}, ownPID, &locator, false, false,
                   [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  move(view, {150, 150});
  locator.requests.front().completion(sidebarChain);

  // The part is already outlined when Ctrl goes down, and no move event tells the view so. The
  // modifiers of the click itself therefore have to decide, and the answer is a window in global
  // coordinates rather than a region.
  mouse(view, QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton, Qt::ControlModifier);
  release(view, {150, 150}, Qt::ControlModifier);

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], CaptureTarget::window(editor.id, editor.frame));
}

// A click whose part is not yet known at its place waits for the lookup there: the part taken
// is the one under the click, whatever the outline showed meanwhile.
struct PendingClickCase {
  const char* name;
  // Up to the click at (250, 150), the content area, with what the locator answered meanwhile.
  std::function<void(QWidget&, HeldLocator&)> upToTheClick;
  // Given to the newest request once the click is waiting. An empty list means no part was found
  // there, and the whole window is taken.
  std::vector<ElementCandidate> answerAtTheClick;
  CaptureTarget chosen;
  friend void PrintTo(const PendingClickCase& row, std::ostream* out) { *out << row.name; }
};

// What the locator finds under (1690, 150) in the editor: its text area.
const std::vector<ElementCandidate> contentChain{{QRectF(1660, 100, 180, 200), QStringLiteral("AXTextArea")},
                                                 {QRectF(1540, 100, 300, 200), QStringLiteral("AXWindow")}};
// The text area moved into view coordinates: 1660 - 1440 = 220.
const CaptureTarget contentArea = CaptureTarget::region(display.id, QRectF(220, 100, 180, 200));

void clickAt(QWidget& view, QPointF at) {
  mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
  release(view, at);
}

class OverlayViewPendingClickTest : public ::testing::TestWithParam<PendingClickCase> {};

// Whatever came before, the click must still be waiting with nothing answered, and the newest
// request must be for the click's own place. Only that request's answer may finish the selection,
// and it does so once.
TEST_P(OverlayViewPendingClickTest, TakesThePartFoundAtTheClicksPlace) {
  HeldLocator locator;
  std::vector<std::optional<CaptureTarget>> answers;
  OverlayView view(display, {editor}, ownPID, &locator, false, false,
                   [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  GetParam().upToTheClick(view, locator);
  // A copy, since the completion below adds to the recorded answers.
  const auto beforeTheAnswer = answers;
  const bool waiting = view.pendingClick().has_value();

  ASSERT_FALSE(locator.requests.empty());
  // The click at view x 250 in global coordinates.
  EXPECT_EQ(locator.requests.back().point, QPointF(1690, 150));
  locator.requests.back().completion(GetParam().answerAtTheClick);

  EXPECT_TRUE(beforeTheAnswer.empty());
  EXPECT_TRUE(waiting);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], GetParam().chosen);
  EXPECT_FALSE(view.pendingClick().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayViewPendingClickTest,
    ::testing::Values(PendingClickCase{"firstLookupStillOut",
                                       [](QWidget& view, HeldLocator&) {
                                         move(view, {250, 150});
                                         clickAt(view, {250, 150});
                                       },
                                       contentChain, contentArea},
                      // The fault: the sidebar outlined from before was taken for a click on the text.
                      PendingClickCase{"outlineStillOnThePartOfAnEarlierPlace",
                                       [](QWidget& view, HeldLocator& locator) {
                                         move(view, {150, 150});
                                         // Finishes the first lookup and leaves the sidebar
                                         // outlined. No lookup is running then, so the next move
                                         // asks for its new place at once.
                                         locator.requests.back().completion(sidebarChain);
                                         move(view, {250, 150});
                                         clickAt(view, {250, 150});
                                       },
                                       contentChain, contentArea},
                      PendingClickCase{"answerForAnEarlierPlaceComesFirst",
                                       [](QWidget& view, HeldLocator& locator) {
                                         move(view, {150, 150});
                                         move(view, {250, 150});
                                         clickAt(view, {250, 150});
                                         // Arrives with the click already waiting, but belongs to
                                         // (1590, 150). It must not settle the click; it only lets
                                         // the lookup for (1690, 150) go out.
                                         locator.requests.front().completion(sidebarChain);
                                       },
                                       contentChain, contentArea},
                      PendingClickCase{"pointerMovedOffAfterTheClick",
                                       [](QWidget& view, HeldLocator&) {
                                         move(view, {250, 150});
                                         clickAt(view, {250, 150});
                                         // Leaves the window entirely. A plain hover answer would
                                         // be dropped now, yet the waiting click still needs it.
                                         move(view, {50, 500});
                                       },
                                       contentChain, contentArea},
                      PendingClickCase{"noPartAtTheClick",
                                       [](QWidget& view, HeldLocator&) {
                                         move(view, {250, 150});
                                         clickAt(view, {250, 150});
                                       },
                                       {},
                                       CaptureTarget::window(editor.id, editor.frame)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OverlayViewLookupTest, EscapeWhileAClickWaitsChoosesNothingAndTheLateAnswerNeither) {
  HeldLocator locator;
  std::vector<std::optional<CaptureTarget>> answers;
  OverlayView view(display, {editor}, ownPID, &locator, false, false,
                   [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  move(view, {250, 150});
  clickAt(view, {250, 150});

  // Gives the one answer, nullopt, and has to forget the waiting click as well. Otherwise the
  // completion on the next line would add a second answer after the end.
  key(view, Qt::Key_Escape, QStringLiteral("\x1b"));
  locator.requests.back().completion(contentChain);

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].has_value());
}

// Answers that come back when they no longer fit what the pointer is over are dropped.
struct StaleCase {
  const char* name;
  std::function<void(QWidget&)> meanwhile;
  // The id of the window that should be hovered once the late answer has come, or none when no
  // window should be.
  std::optional<std::uint32_t> hoveredAfter;
  friend void PrintTo(const StaleCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayViewStaleTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(OverlayViewStaleTest, KeepsNoPartFromAnAnswerThatNoLongerFits) {
  // Covers x 460 to 760 in the view, apart from the editor, so moving to (560, 200) changes the
  // hovered window while the editor's lookup is still out.
  const WindowSnapshot other{14, QRectF(1900, 100, 300, 300), 0, 502, 1};
  HeldLocator locator;
  OverlayView view(display, {editor, other}, ownPID, &locator, false, false, [](std::optional<CaptureTarget>) {});
  move(view, {150, 150});
  GetParam().meanwhile(view);

  // The same chain that gives a part in the tests above. Here the pointer is over another window
  // or the button is down, so the hovered window must stay without a part.
  locator.requests.front().completion(sidebarChain);

  if (GetParam().hoveredAfter) {
    ASSERT_TRUE(view.hover().has_value());
    EXPECT_EQ(view.hover()->window.id, *GetParam().hoveredAfter);
    EXPECT_FALSE(view.hover()->part.has_value());
  } else {
    EXPECT_FALSE(view.hover().has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayViewStaleTest,
                         ::testing::Values(StaleCase{"pointerMovedToAnotherWindow",
                                                     [](QWidget& view) {
                                                       move(view, {560, 200});
                                                     },
                                                     14u},
                                           StaleCase{
                                               "buttonWentDown",
                                               [](QWidget& view) {
                                                 mouse(view, QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton);
                                               },
                                               11u}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
