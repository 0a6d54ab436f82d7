/*
 * Grabs pictures from a running X server and compares them pixel by pixel with windows the tests
 * paint themselves. A typical test creates its windows, holds the server, raises what should be
 * visible, then calls `take`, `grabRoot` or `cut` and checks the answer. `take` returns either a
 * screenshot or a failure, `grabRoot` reads an area of the root window by a chosen method, and
 * `cut` reuses a still picture where that is allowed. The later tests add a compositing manager's
 * selection to change where window pictures come from.
 */
#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellCore/Capture/ScreenLayout.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Windows.h"
#include "VorellPlatform/Process/SpareMemory.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"
#include "tests/VorellPlatform/Capture/X11TestWindows.h"

#include <gtest/gtest.h>
#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::ScreenGrabber;
using VorellPlatform::X11Display;
using VorellTest::ServerGrab;
using VorellTest::X11TestWindows;

namespace {

// Colours are written without alpha, as the windows take them; comparisons add 0xff000000 because
// a `QRgb` read from an opaque picture has full alpha.
constexpr std::uint32_t red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, white = 0xffffff, yellow = 0xffff00,
                        magenta = 0xff00ff;

// A 200x120 picture: red, with a green top-right and blue bottom-left quarter, a
// white bottom-right quarter and a yellow one-pixel column at x = 37.
QRgb patternAt(int x, int y) {
  // Tested first because the column runs over both left quarters. Being one pixel wide, it reveals
  // a picture shifted sideways by a single pixel, which the large quarters would show only at
  // their edges.
  if (x == 37) return 0xff000000 | yellow;
  const bool right = x >= 100, bottom = y >= 60;
  if (right && bottom) return 0xff000000 | white;
  if (right) return 0xff000000 | green;
  if (bottom) return 0xff000000 | blue;
  return 0xff000000 | red;
}

// In root pixels, not in a display's points; tests that name a display's region convert it with
// `localRect`.
const QRect patternArea(100, 100, 200, 120);

// Must paint exactly what `patternAt` computes. Child positions are relative to the parent, and a
// later child lies above earlier ones, so the yellow column has to be created last. Mapping the
// parent at the end makes the finished pattern appear at once, as children stay invisible until
// their parent is mapped.
std::uint32_t showPattern(X11TestWindows& windows, const QRect& area) {
  const auto window = windows.create(area, red, true);
  windows.map(windows.create(QRect(100, 0, 100, 60), green, true, window));
  windows.map(windows.create(QRect(0, 60, 100, 60), blue, true, window));
  windows.map(windows.create(QRect(100, 60, 100, 60), white, true, window));
  windows.map(windows.create(QRect(37, 0, 1, 120), yellow, true, window));
  windows.map(window);
  return window;
}

// Counts the pixels that differ from the pattern, so a failure says how much is wrong.
int wrongPixels(const QImage& picture) {
  int wrong = 0;
  // Runs over the picture's own size, so an empty picture has zero wrong pixels. A zero therefore
  // says nothing about the size, which needs its own check.
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) wrong += picture.pixel(x, y) != patternAt(x, y);
  }
  return wrong;
}

// Gives each test a fresh connection and the current list of displays. A skip or a failed
// assertion in `SetUp` keeps the test body from running, so the bodies can use `display` and
// `primary` without checking them again.
class ScreenGrabberTest : public ::testing::Test {
protected:
  void SetUp() override {
    display = X11Display::open();
    if (!display) GTEST_SKIP() << "no X display";
    displays = VorellPlatform::currentDisplays();
    // `front()` on an empty list is undefined, so this has to stop the set-up first.
    ASSERT_FALSE(displays.empty());
    // A copy, so a test may clear `displays` and still know the primary.
    primary = displays.front();
  }

  std::shared_ptr<X11Display> display;
  std::vector<Display> displays;
  Display primary;
};

TEST_F(ScreenGrabberTest, RegionOfAKnownPatternHasItsSizeAndPixels) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto window = showPattern(windows, patternArea);
  // Taken before the raise and kept until the test ends, so that no other client can put a window
  // over the pattern between the raise and the grab.
  ServerGrab hold(*display);
  windows.raise(window);

  const auto result =
      grabber.take(CaptureTarget::region(primary.id, primary.localRect(QRectF(patternArea))), displays, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const auto& shot = std::get<Screenshot>(result);
  // The target was given in points but the size is compared in pixels, so a display scale other
  // than 1 must not change the result.
  EXPECT_EQ(shot.image.size(), patternArea.size());
  EXPECT_EQ(shot.scale, primary.scale);
  EXPECT_EQ(wrongPixels(shot.image), 0);
}

TEST_F(ScreenGrabberTest, SharedMemoryAndPlainRequestsGiveTheSamePixels) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto window = showPattern(windows, patternArea);
  ServerGrab hold(*display);
  windows.raise(window);
  if (!grabber.offersSharedMemory()) GTEST_SKIP() << "the server offers no shared memory";

  const auto shared = grabber.grabRoot(patternArea, ScreenGrabber::Method::sharedMemory);
  const auto plain = grabber.grabRoot(patternArea, ScreenGrabber::Method::plainImage);

  ASSERT_TRUE(shared && plain);
  EXPECT_EQ(*shared, *plain);
  // With both pictures equal, checking one against the pattern is enough; equality alone would
  // also hold for two equally wrong pictures.
  EXPECT_EQ(wrongPixels(*shared), 0);
}

// An area of several megabytes, which a plain grab reads in many requests: one-pixel lines
// of colour on red, at rows a band of requests may begin or end on, must all come back in
// their places, the same as from one shared-memory request.
constexpr int tallWidth = 1024, tallHeight = 700;
// The area takes 1024 * 700 * 4 = 2,867,200 bytes. Most lines sit in pairs on both sides of a
// multiple of 128 or 256, such as rows 127 and 128 or 511 and 512, and neighbours differ in
// colour, so a band that is lost, repeated or one row off changes a checked pixel. Rows 0 and 699
// guard the ends.
const std::vector<std::pair<int, std::uint32_t>> tallLines{{0, green},     {1, blue},    {127, white}, {128, yellow},
                                                           {255, green},   {256, blue},  {257, white}, {511, yellow},
                                                           {512, magenta}, {600, green}, {698, blue},  {699, white}};

QRgb tallPatternAt(int y) {
  for (const auto& [row, colour] : tallLines) {
    if (row == y) return 0xff000000 | colour;
  }
  return 0xff000000 | red;
}

TEST_F(ScreenGrabberTest, TallAreaComesWholeAndInOrderByEveryMethod) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const QRect area(30, 40, tallWidth, tallHeight);
  const auto window = windows.create(area, red, true);
  for (const auto& [row, colour] : tallLines) {
    windows.map(windows.create(QRect(0, row, tallWidth, 1), colour, true, window));
  }
  windows.map(window);
  ServerGrab hold(*display);
  windows.raise(window);

  const auto plain = grabber.grabRoot(area, ScreenGrabber::Method::plainImage);
  // Without shared memory the comparison is dropped, but the plain picture is still checked
  // against the expected rows.
  const auto shared =
      grabber.offersSharedMemory() ? grabber.grabRoot(area, ScreenGrabber::Method::sharedMemory) : std::nullopt;

  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), area.size());
  int wrong = 0;
  for (int y = 0; y < tallHeight; ++y) {
    // Each row has one colour across its whole width, so a sample every 31 columns finds a
    // misplaced row without reading all 1024 pixels.
    for (int x = 0; x < tallWidth; x += 31) wrong += plain->pixel(x, y) != tallPatternAt(y);
    wrong += plain->pixel(tallWidth - 1, y) != tallPatternAt(y);
  }
  EXPECT_EQ(wrong, 0);
  if (shared) {
    EXPECT_EQ(*shared, *plain);
  }
}

// Pictures live in the memory they were grabbed into: an earlier one must keep its pixels
// when the screen changes and is grabbed again, and outlive the grabber.
class GrabbedMemoryTest : public ScreenGrabberTest, public ::testing::WithParamInterface<ScreenGrabber::Method> {};

TEST_P(GrabbedMemoryTest, EarlierPictureKeepsItsPixelsAfterALaterGrabAndTheGrabber) {
  X11TestWindows windows(display);
  auto grabber = std::make_unique<ScreenGrabber>(display);
  const auto window = showPattern(windows, patternArea);
  ServerGrab hold(*display);
  windows.raise(window);
  const auto earlier = grabber->grabRoot(patternArea, GetParam());
  // A new window starts above its siblings, so this one hides the pattern without being raised.
  // The screen now differs from the first picture in every pixel of the area, as the pattern has
  // no magenta.
  windows.map(windows.create(patternArea, magenta, true));
  display->sync();

  const auto later = grabber->grabRoot(patternArea, GetParam());
  // Done before any pixel is checked, so both pictures are read after the grabber has gone.
  grabber.reset();

  ASSERT_TRUE(earlier && later);
  EXPECT_EQ(wrongPixels(*earlier), 0);
  EXPECT_EQ(later->pixel(0, 0), 0xff000000 | magenta);
  EXPECT_EQ(later->pixel(patternArea.width() - 1, patternArea.height() - 1), 0xff000000 | magenta);
  // A `QImage` copy shares its pixels until one side writes. Writing to the copy must detach it
  // and leave the first picture unchanged.
  QImage copied = *earlier;
  copied.setPixel(0, 0, 0xff000000 | magenta);
  EXPECT_EQ(wrongPixels(*earlier), 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, GrabbedMemoryTest,
                         ::testing::Values(ScreenGrabber::Method::sharedMemory, ScreenGrabber::Method::plainImage),
                         [](const ::testing::TestParamInfo<ScreenGrabber::Method>& method) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must differ from each other.
                           return std::string(method.param == ScreenGrabber::Method::sharedMemory ? "sharedMemory"
                                                                                                  : "plainImage");
                         });

// A grab soon after another reads into the memory of the picture gone before; what that
// memory held must not show through, even when the new area is smaller.
TEST_F(ScreenGrabberTest, ALaterGrabIntoTheMemoryOfAnEarlierPictureHoldsOnlyItsOwnPixels) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  // 280 by 200 pixels, or 224,000 bytes, against 96,000 for the pattern grabbed afterwards, so the
  // second picture fills less than half of the reused memory.
  const QRect larger = patternArea.adjusted(-40, -40, 40, 40);
  const auto cover = windows.create(larger, magenta, true);
  windows.map(cover);
  display->sync();
  const std::uint8_t* earlierMemory = nullptr;
  {
    // The inner block ends the life of the first picture, which hands its memory back, and
    // releases the server before the next windows are made.
    ServerGrab hold(*display);
    windows.raise(cover);
    const auto earlier = grabber.grabRoot(larger, ScreenGrabber::Method::plainImage);
    ASSERT_TRUE(earlier);
    ASSERT_EQ(earlier->pixel(0, 0), 0xff000000 | magenta);
    // Kept only to compare addresses; it must not be read once the picture is gone.
    earlierMemory = earlier->constBits();
  }
  const auto spare = VorellPlatform::SpareMemory::shared();
  ASSERT_GE(spare->keptSize(), static_cast<std::size_t>(larger.width() * larger.height() * 4));
  const auto window = showPattern(windows, patternArea);
  ServerGrab hold(*display);
  windows.raise(window);

  const auto later = grabber.grabRoot(patternArea, ScreenGrabber::Method::plainImage);

  ASSERT_TRUE(later);
  // The whole block has left the spare memory although the new picture needs only part of it. The
  // equal address on the next line shows that this picture is what took it.
  EXPECT_EQ(spare->keptSize(), 0u);
  EXPECT_EQ(later->constBits(), earlierMemory);
  EXPECT_EQ(later->size(), patternArea.size());
  EXPECT_EQ(wrongPixels(*later), 0);
}

TEST_F(ScreenGrabberTest, AreaOutsideTheRootIsRefused) {
  ScreenGrabber grabber(display);

  EXPECT_FALSE(grabber.grabRoot(QRect(-10, 0, 20, 20), ScreenGrabber::Method::sharedMemory));
  // This area lies inside the root but has no width, so an empty area is refused just like one
  // that reaches past the edge.
  EXPECT_FALSE(grabber.grabRoot(QRect(0, 0, 0, 20), ScreenGrabber::Method::plainImage));
}

struct OwnWindowsCase {
  const char* name;
  bool panelRegistered;   // among the floating panels
  bool panelAmongOthers;  // among the application's other windows
  bool ownWindowsIn;
  bool panelInPicture;
  // Lets GoogleTest print the row's name in a failure instead of the raw bytes of the struct.
  friend void PrintTo(const OwnWindowsCase& row, std::ostream* out) { *out << row.name; }
};

// Adds only the parameter to the fixture. Using `TestWithParam` here would bring in a second
// `::testing::Test` base.
class OwnWindowsTest : public ScreenGrabberTest, public ::testing::WithParamInterface<OwnWindowsCase> {};

TEST_P(OwnWindowsTest, LeavesOutWhatTheSettingKeepsOut) {
  const auto& row = GetParam();
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto pattern = showPattern(windows, patternArea);
  const auto panel = windows.create(QRect(patternArea.x() + 50, patternArea.y() + 30, 100, 60), magenta, true);
  windows.map(panel);
  ServerGrab hold(*display);
  // The order matters: raising the pattern last would cover the panel, and the rows that expect it
  // in the picture would fail.
  windows.raise(pattern);
  windows.raise(panel);
  std::set<std::uint32_t> panels, others;
  if (row.panelRegistered) panels.insert(panel);
  if (row.panelAmongOthers) others.insert(panel);

  const auto result = grabber.take(CaptureTarget::region(primary.id, primary.localRect(QRectF(patternArea))), displays,
                                   row.ownWindowsIn, panels, others);

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const QImage& picture = std::get<Screenshot>(result).image;
  // The panel covers columns 50 to 149 and rows 30 to 89 of the picture, so this pixel lies inside
  // it. The pattern is white there, so magenta can only come from the panel.
  EXPECT_EQ(picture.pixel(100, 60) == (0xff000000 | magenta), row.panelInPicture);
  if (!row.panelInPicture) {
    // Leaving the panel out must show what lies beneath it, not a hole or a leftover edge.
    EXPECT_EQ(wrongPixels(picture), 0);
  }
  EXPECT_TRUE(VorellPlatform::X11Windows::isViewable(*display, panel)) << "a hidden window is shown again";
}

// Registered panels stay out whatever the setting says, and other own windows follow it. A window
// in neither set counts as foreign and stays in, even though the same connection created it.
INSTANTIATE_TEST_SUITE_P(Table, OwnWindowsTest,
                         ::testing::Values(OwnWindowsCase{"registeredPanelKeptOutWhenLetIn", true, false, true, false},
                                           OwnWindowsCase{"registeredPanelKeptOutWhenKeptOut", true, false, false,
                                                          false},
                                           OwnWindowsCase{"otherOwnWindowLetIn", false, true, true, true},
                                           OwnWindowsCase{"otherOwnWindowKeptOut", false, true, false, false},
                                           OwnWindowsCase{"foreignWindowAlwaysIn", false, false, false, true}),
                         VorellTest::CaseName());

// A window the window manager frames is taken down with its frame for the grab and
// managed again afterwards. The server cannot be held here: the manager must act.
TEST_F(ScreenGrabberTest, ManagedOwnWindowLeavesWithItsFrameAndComesBack) {
  if (VorellPlatform::X11Windows::windows(*display, display->root(), "_NET_SUPPORTING_WM_CHECK").empty()) {
    GTEST_SKIP() << "no window manager runs";
  }
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto own = windows.create(QRect(700, 400, 300, 200), magenta, false);
  windows.map(own);
  ASSERT_TRUE(windows.waitUntilManaged(own));
  windows.raise(own);
  // Asked for only after the window is managed, because a window manager may put it somewhere
  // other than requested.
  const auto client = windows.rootArea(own);
  ASSERT_TRUE(client);
  const QRectF clientPoints = primary.localRect(QRectF(*client));

  const auto result = grabber.take(CaptureTarget::region(primary.id, clientPoints), displays, false, {}, {own});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const QImage& picture = std::get<Screenshot>(result).image;
  // What lies behind the window is unknown here, so the test can only require that the window's
  // own colour is gone from the middle.
  EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2), 0xff000000 | magenta);
  EXPECT_TRUE(windows.waitUntilManaged(own)) << "the window is shown and managed again";
}

TEST_F(ScreenGrabberTest, WholeDisplayHasTheDisplaysPixelSize) {
  ScreenGrabber grabber(display);

  const auto result = grabber.take(CaptureTarget::display(primary.id), displays, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  const auto size = primary.pixelSize(primary.frame);
  EXPECT_EQ(std::get<Screenshot>(result).image.size(), QSize(size.width, size.height));
}

// Says what the test body must prepare at run time. The last two setups replace the row's target,
// because the primary's id and a new window's id are not known when the table is built.
enum class Setup { nothing, callerListsNoDisplays, windowClosedAfterChoosing };

struct MissingCase {
  const char* name;
  Setup setup;
  CaptureTarget target;
  CaptureError error;
  const char* english;
  friend void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.name; }
};

class MissingTargetTest : public ScreenGrabberTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTargetTest, FailsWithTheFixedText) {
  const auto& row = GetParam();
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  CaptureTarget target = row.target;
  if (row.setup == Setup::callerListsNoDisplays) {
    // The server knows the primary; only the caller's list lacks it.
    target = CaptureTarget::display(primary.id);
    displays.clear();
  }
  if (row.setup == Setup::windowClosedAfterChoosing) {
    const auto window = showPattern(windows, patternArea);
    target = CaptureTarget::window(window, QRectF(patternArea));
    // The id was valid when the target was made and names nothing by the time of the grab, as when
    // a user closes a window after picking it.
    windows.destroy(window);
  }

  const auto result = grabber.take(target, displays, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<CaptureFailure>(result));
  const auto& failure = std::get<CaptureFailure>(result);
  // `capture` marks a target that could not be found, with its own error and fixed wording;
  // trouble with the connection is reported as `system`, as the last test shows.
  EXPECT_EQ(failure.kind, CaptureFailure::Kind::capture);
  EXPECT_EQ(failure.error, row.error);
  EXPECT_EQ(failure.description(InterfaceLanguage::english), row.english);
}

// X ids never use the top three bits, so 0xE0000001 names nothing on any server.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingTargetTest,
    ::testing::Values(
        MissingCase{"unknownDisplayRegion", Setup::nothing, CaptureTarget::region(0xE0000001, QRectF(0, 0, 10, 10)),
                    CaptureError::displayNotFound, "The screen to capture was not found"},
        MissingCase{"unknownDisplay", Setup::nothing, CaptureTarget::display(0xE0000001), CaptureError::displayNotFound,
                    "The screen to capture was not found"},
        MissingCase{"displayTheCallerDoesNotList", Setup::callerListsNoDisplays, CaptureTarget::display(0),
                    CaptureError::displayNotFound, "The screen to capture was not found"},
        MissingCase{"unknownWindow", Setup::nothing, CaptureTarget::window(0xE0000001, QRectF(0, 0, 10, 10)),
                    CaptureError::windowNotFound, "The window to capture was not found; it may have been closed"},
        MissingCase{"windowClosedAfterChoosing", Setup::windowClosedAfterChoosing, CaptureTarget::display(0),
                    CaptureError::windowNotFound, "The window to capture was not found; it may have been closed"}),
    VorellTest::CaseName());

TEST_F(ScreenGrabberTest, WindowIsCutWithItsPixels) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto window = showPattern(windows, patternArea);
  ServerGrab hold(*display);
  // With nothing above the window, the result must match the pattern whether its pixels come from
  // the screen or from the window's own picture.
  windows.raise(window);

  const auto result = grabber.take(CaptureTarget::window(window, QRectF(patternArea)), displays, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  EXPECT_EQ(std::get<Screenshot>(result).image.size(), patternArea.size());
  EXPECT_EQ(wrongPixels(std::get<Screenshot>(result).image), 0);
}

// A still of the whole display taken with the pattern on show, and the target cut from it after
// the pattern has gone; none where a new picture must be taken.
enum class Cut { region, wholeDisplay, window, ownWindowKeptOut, ownWindowLetIn, stillOfAnotherSize, unknownDisplay };

// `cutFromStill` false means that `cut` must return nothing, which tells the caller to take a new
// picture.
struct CutCase {
  const char* name;
  Cut cut;
  bool cutFromStill;
  friend void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }
};

class CutFromStillTest : public ScreenGrabberTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutFromStillTest, GivesWhatTheStillShowedOnlyWhereANewPictureWouldShowTheSame) {
  const auto& row = GetParam();
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  const auto pattern = showPattern(windows, patternArea);
  const auto own = windows.create(QRect(patternArea.x() + 50, patternArea.y() + 30, 100, 60), magenta, true);
  // In the other rows the own window exists and is passed to `cut` but is never mapped, so a
  // hidden own window must not prevent a cut.
  const bool ownOver = row.cut == Cut::ownWindowKeptOut || row.cut == Cut::ownWindowLetIn;
  if (ownOver) windows.map(own);
  ServerGrab hold(*display);
  windows.raise(pattern);
  if (ownOver) windows.raise(own);
  // Own windows are let in here, so in the two rows that map it the still does contain the own
  // window. `cut` then has to refuse where the setting keeps such windows out.
  const auto taken = grabber.take(CaptureTarget::display(primary.id), displays, true, {}, {});
  ASSERT_TRUE(std::holds_alternative<Screenshot>(taken));
  QImage still = std::get<Screenshot>(taken).image;
  // One pixel narrower than the display, which is enough for the still no longer to match it.
  if (row.cut == Cut::stillOfAnotherSize) still = still.copy(0, 0, still.width() - 1, still.height());
  // What the still holds is all the cut may give.
  const auto cover = windows.create(patternArea, magenta, true);
  windows.map(cover);
  windows.raise(cover);

  CaptureTarget target = CaptureTarget::region(primary.id, primary.localRect(QRectF(patternArea)));
  if (row.cut == Cut::wholeDisplay) target = CaptureTarget::display(primary.id);
  // Expects a session without a compositing manager; with one, a window target is not cut from a
  // still.
  if (row.cut == Cut::window) target = CaptureTarget::window(pattern, QRectF(patternArea));
  if (row.cut == Cut::unknownDisplay) target = CaptureTarget::region(0xE0000001, QRectF(0, 0, 10, 10));
  const auto cut = grabber.cut({{primary.id, still}}, target, displays, row.cut == Cut::ownWindowLetIn, {own});

  ASSERT_EQ(cut.has_value(), row.cutFromStill);
  if (!cut) return;
  EXPECT_EQ(cut->scale, primary.scale);
  if (row.cut == Cut::wholeDisplay) {
    // The screen has changed since, so equality with the full still shows that no new picture was
    // taken.
    EXPECT_EQ(cut->image, still);
  } else if (row.cut == Cut::ownWindowLetIn) {
    EXPECT_EQ(cut->image.size(), patternArea.size());
    EXPECT_EQ(cut->image.pixel(100, 60), 0xff000000 | magenta);
  } else {
    EXPECT_EQ(cut->image.size(), patternArea.size());
    EXPECT_EQ(wrongPixels(cut->image), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CutFromStillTest,
                         ::testing::Values(CutCase{"region", Cut::region, true},
                                           CutCase{"wholeDisplay", Cut::wholeDisplay, true},
                                           CutCase{"window", Cut::window, true},
                                           CutCase{"ownWindowOverTheAreaKeptOut", Cut::ownWindowKeptOut, false},
                                           CutCase{"ownWindowOverTheAreaLetIn", Cut::ownWindowLetIn, true},
                                           CutCase{"stillOfAnotherSize", Cut::stillOfAnotherSize, false},
                                           CutCase{"unknownDisplay", Cut::unknownDisplay, false}),
                         VorellTest::CaseName());

// Stands in for a compositing manager: owns the manager's selection and has the
// server keep every window's picture offscreen (while still drawing the screen).
class CompositingStandIn {
public:
  // Keeps only a reference to the display, which must outlive this object. Both effects last until
  // the destructor undoes them, so tests create it inside the scope that holds the server.
  explicit CompositingStandIn(X11Display& display) : display_(display) {
    auto* connection = display_.connection();
    owner_ = xcb_generate_id(connection);
    // Never mapped and able to take input only, this window draws nothing; it exists because a
    // selection needs a window as its owner.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner_, display_.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The selection's name ends in the screen number, so screen 0 gives `_NET_WM_CM_S0`.
    const auto selection = display_.atom("_NET_WM_CM_S" + std::to_string(display_.screenNumber()));
    xcb_set_selection_owner(connection, owner_, selection, XCB_CURRENT_TIME);
    // Covers the root's present children and those created later, so tests may make their windows
    // before or after this point.
    xcb_composite_redirect_subwindows(connection, display_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    display_.sync();
  }
  ~CompositingStandIn() {
    // The mode has to match the one used for redirecting. Destroying the owner window afterwards
    // also gives up the selection, so later tests see no manager from here.
    xcb_composite_unredirect_subwindows(display_.connection(), display_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_destroy_window(display_.connection(), owner_);
    display_.sync();
  }

private:
  X11Display& display_;
  std::uint32_t owner_ = 0;
};

TEST_F(ScreenGrabberTest, CoveredWindowComesAloneWhereACompositorKeepsIt) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  ServerGrab hold(*display);
  CompositingStandIn compositor(*display);
  // The grabber was built before the selection had this owner, so it must look for a manager when
  // asked and not remember an answer from its construction.
  ASSERT_TRUE(grabber.compositingManagerRuns());
  const auto window = showPattern(windows, patternArea);
  // Covers 120 by 80 pixels in the middle of the pattern. A picture read from the screen would
  // have those 9600 pixels wrong, so zero wrong pixels means the window came alone.
  const auto cover = windows.create(patternArea.adjusted(40, 20, -40, -20), magenta, true);
  windows.map(cover);
  windows.raise(cover);

  const auto result = grabber.take(CaptureTarget::window(window, QRectF(patternArea)), displays, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<Screenshot>(result));
  EXPECT_EQ(std::get<Screenshot>(result).image.size(), patternArea.size());
  // A window's own picture may come in a format with alpha; after the conversion each pixel reads
  // as opaque, as `patternAt` expects.
  EXPECT_EQ(wrongPixels(std::get<Screenshot>(result).image.convertToFormat(QImage::Format_RGB32)), 0);
}

// With a compositing manager a window comes from its own picture, which a still of the screen
// does not hold.
TEST_F(ScreenGrabberTest, WindowIsNotCutFromAStillWhereACompositorKeepsIt) {
  X11TestWindows windows(display);
  ScreenGrabber grabber(display);
  ServerGrab hold(*display);
  const auto window = showPattern(windows, patternArea);
  windows.raise(window);
  const auto taken = grabber.take(CaptureTarget::display(primary.id), displays, true, {}, {});
  ASSERT_TRUE(std::holds_alternative<Screenshot>(taken));
  // Started only after the still was taken, so the still is an ordinary picture of the screen with
  // the pattern visible on it.
  CompositingStandIn compositor(*display);

  const std::map<std::uint32_t, QImage> stills{{primary.id, std::get<Screenshot>(taken).image}};
  EXPECT_FALSE(grabber.cut(stills, CaptureTarget::window(window, QRectF(patternArea)), displays, true, {}));
  // The same area is cut from the same still as a region, so the refusal above comes from the kind
  // of target and not from the still.
  EXPECT_TRUE(grabber.cut(stills, CaptureTarget::region(primary.id, primary.localRect(QRectF(patternArea))), displays,
                          true, {}));
}

// A grabber may be built without a connection; the failure comes from `take`. The list of displays
// is empty too, yet the answer is `system` and not a missing display, so the connection has to be
// checked first.
TEST(ScreenGrabberWithoutDisplayTest, AnswersWithAFailure) {
  ScreenGrabber grabber(nullptr);

  const auto result = grabber.take(CaptureTarget::display(1), {}, true, {}, {});

  ASSERT_TRUE(std::holds_alternative<CaptureFailure>(result));
  EXPECT_EQ(std::get<CaptureFailure>(result).kind, CaptureFailure::Kind::system);
  EXPECT_FALSE(std::get<CaptureFailure>(result).systemDescription.empty());
}

}  // namespace
