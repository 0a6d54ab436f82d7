/*
 * Checks single pixels of the screen, as seen through the sheet that is drawn on, against the
 * colour of a window lying under it. The fixture brings up that window, larger than the drawing
 * area. One ScreenDraw is then led through its states in order: an empty sheet, drawing switched
 * on, a mark applied through the document and cleared, and a stroke pulled with the pointer. Each
 * stage starts from what the one before left on the screen, so their order matters.
 */
#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Recording/ScreenDraw.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// Compared for exact equality, so even a slight blend with another colour counts as different.
const QColor underTheSheet(40, 160, 90);

QColor screenColorAt(QPoint at) {
  return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Without a compositing manager: what the screen shows through the real drawing sheet.
class OpaqueScreenDrawOnScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    QPalette colors = window.palette();
    colors.setColor(QPalette::Window, underTheSheet);
    window.setPalette(colors);
    window.setAutoFillBackground(true);
    window.setWindowFlag(Qt::X11BypassWindowManagerHint);
    // Grows the area by 50 pixels on each side, to 500 by 400 at (250, 200), so the whole sheet
    // lies over this colour.
    window.setGeometry(area.adjusted(-50, -50, 50, 50));
    window.show();
    // Waits for the pixel itself, since the later comparisons rest on the colour having reached
    // the screen.
    ASSERT_TRUE(VorellTest::waitUntil([&] { return screenColorAt(area.center()) == underTheSheet; }, 20000));
  }

  const QRect area{300, 250, 400, 300};
  QWidget window;
  VorellTest::TemporaryFolder folder;
  // Built from the folder's path, so it has to be declared after the folder; members are
  // initialised in the order they are declared.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
};

TEST_F(OpaqueScreenDrawOnScreenTest, WhileDrawingTheSheetShowsTheStillOfTheAreaUnderItsMarks) {
  settings.setScreenDrawFade(0);
  ScreenDraw draw(settings, QRectF(area), false);
  draw.sheet()->show();
  draw.sheet()->raise();
  ASSERT_TRUE(VorellTest::settle());
  const QPoint marked = area.center();
  EXPECT_EQ(screenColorAt(marked), underTheSheet) << "the empty sheet shows nothing";

  draw.setDrawingActive(true, nullptr, QGuiApplication::primaryScreen());
  // Read before this program has served an event, so before it has painted the sheet: the video
  // holds whatever the screen shows meanwhile.
  EXPECT_EQ(screenColorAt(marked), underTheSheet) << "the sheet shown whole starts from the still";
  ASSERT_TRUE(VorellTest::settle());
  ASSERT_FALSE(draw.still().isNull());
  // The still has its own coordinates, starting at the area's corner, so its middle is (200, 150).
  EXPECT_EQ(draw.still().pixelColor(area.width() / 2, area.height() / 2), underTheSheet) << "the still is of the area";
  EXPECT_TRUE(VorellTest::waitUntil([&] { return screenColorAt(marked) == underTheSheet; }, 20000))
      << "the sheet shows the still, not " << screenColorAt(marked).name().toStdString();

  // A mark drawn and cleared again leaves the still where it lay, not its old pixels.
  AnnotationStyle style = AnnotationStyle::standard();
  style.color = RGBAColor{0.9, 0.1, 0.1, 1};
  style.lineWidth = 12;
  const double middleY = area.height() / 2.0;
  PictureEdit edit;
  // A level stroke at y 150, 12 wide, covers about 144 to 156. The point read on the screen is
  // (499, 399), which is (199, 149) in the area, so the stroke runs over it.
  edit.annotations.emplace_back(Annotation(Annotation::Pen{{{20, middleY}, {380, middleY}}}, style));
  draw.document()->apply(edit);
  ASSERT_TRUE(VorellTest::waitUntil([&] { return screenColorAt(marked) != underTheSheet; }, 20000)) << "the mark shows";
  draw.clearPressed();
  EXPECT_TRUE(VorellTest::waitUntil([&] { return screenColorAt(marked) == underTheSheet; }, 20000))
      << "a cleared mark leaves " << screenColorAt(marked).name().toStdString();

  // While a mark is drawn by hand the still stays around it.
  VorellTest::X11TestClient user;
  namespace Pointer = VorellTest::X11TestPointer;
  const QPoint start = area.topLeft() + QPoint(40, 60);
  Pointer::moveTo(user, start.x(), start.y());
  Pointer::press(user);
  // Eight moves of 20 pixels take the pointer from x 340 to x 500 at y 310, with the button still
  // down.
  for (int step = 1; step <= 8; ++step) Pointer::moveTo(user, start.x() + step * 20, start.y());
  const QPoint onStroke = start + QPoint(80, 0);
  // The draft must still exist, so what is seen is the unfinished stroke and not a mark already in
  // the document.
  const bool strokeShows = VorellTest::waitUntil(
      [&] { return draw.canvas()->model().draft() && screenColorAt(onStroke) != underTheSheet; }, 20000);
  // 20 pixels below the stroke, and like the point after it read before the release, while the
  // mark is still being drawn.
  const QColor beside = screenColorAt(onStroke + QPoint(0, 20));
  const QColor away = screenColorAt(marked);
  // Released before the assertion, which would otherwise leave the test on failure with the button
  // still held down.
  Pointer::release(user);
  ASSERT_TRUE(strokeShows) << "the mark being drawn shows";
  EXPECT_EQ(beside, underTheSheet) << "beside the mark being drawn: " << beside.name().toStdString();
  EXPECT_EQ(away, underTheSheet) << "away from the mark being drawn: " << away.name().toStdString();
}

}  // namespace
