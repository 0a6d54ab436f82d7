/*
 * Checks that a canvas repainted piece by piece during a gesture ends up showing the same pixels
 * as one painted whole. The fixture shows a real CanvasView over a document with a gradient
 * picture, and feeds it mouse events one at a time, waiting for a paint after each. The test lays
 * four marks, draws a fifth over them with the tool of the case, and compares the screen with a
 * fresh painting both before and after the release. It also follows the view's layer, which should
 * be made once for the gesture and dropped when it ends.
 */
#include "VorellApp/Editor/CanvasView.h"
#include "VorellCore/Canvas/CanvasPainter.h"
#include "VorellCore/Canvas/PicturePyramid.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/PaintCounter.h"
#include "tests/Support/SidecarCanvasDocument.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Vorell;
using VorellTest::SidecarCanvasDocument;
using VorellTest::TemporaryFolder;
using VorellTest::waitUntil;

namespace {

// Neighbouring pixels differ in colour, so a piece painted a little out of place shows up in the
// comparison. Red wraps round: x = 37 gives 259, stored as 3.
QImage gradientPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb((x * 7) % 256, 90 + y % 150, (x + y) % 256));
  }
  return picture;
}

struct ScreenCase {
  const char* name;
  CanvasTool tool;
  double magnification;
};

class CanvasOnScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    document = std::make_shared<SidecarCanvasDocument>(folder / "shot.png", gradientPicture(500, 400));
    view = std::make_unique<CanvasView>(document);
    // Marks changed in the document reach the view's model only through this call.
    document->onChange = [this] { view->model().reloadMarks(); };
    // With no window manager involved there is no frame and the view stays at the place asked for,
    // which the screen grab relies on.
    view->setWindowFlag(Qt::X11BypassWindowManagerHint);
    view->setMagnification(GetParam().magnification);
    view->move(60, 60);
    // Attached before the view is shown, so that the first paint is counted too.
    counter = std::make_unique<VorellTest::PaintCounter>(view.get());
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return counter->count > 0; }, 5000));
  }

  // Sends one pointer event and waits until the view has painted what it changed.
  void pointer(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    // Read before the event is sent, because the paint may happen while it is being delivered. An
    // event that causes no paint fails after the limit, so callers should send only events that
    // change what is shown.
    const int before = counter->count;
    QMouseEvent event(type, at, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &event);
    ASSERT_TRUE(waitUntil([&] { return counter->count > before; }, 5000));
  }

  // Leaves the button down so that the caller can look at the canvas in mid-gesture; release must
  // follow to finish the mark.
  void drag(QPointF from, QPointF to, int moves) {
    pointer(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= moves; ++step) {
      // The sine bends the path by up to 12 pixels, so the last move can end beside the target;
      // the release then gives the exact point.
      const QPointF at = from + (to - from) * step / double(moves) + QPointF(0, 12 * std::sin(step));
      pointer(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
  }

  void release(QPointF at) { pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

  // How many pixels the server shows differently from a whole repaint of the canvas as it is.
  int pixelsUnlikeAWholeRepaint() {
    QImage whole(view->size(), QImage::Format_RGB32);
    whole.fill(view->palette().color(QPalette::Window));
    {
      // The inner block ends the painter before the picture's pixels are read.
      QPainter painter(&whole);
      PicturePyramid pyramid;
      const double m = view->magnification();
      // The area is in picture points: a view 300 pixels wide at magnification 0.6 covers 500
      // points.
      CanvasPainter::paintCanvas(view->model(), pyramid, painter, QRectF(0, 0, view->width() / m, view->height() / m),
                                 m, 1, std::nullopt);
    }
    // Window 0 means the whole screen, so this reads what is really displayed instead of asking
    // the view to paint again.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, view->x(), view->y(), view->width(), view->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // Pictures of different sizes cannot be compared pixel by pixel, so every pixel counts as
    // wrong.
    if (shown.size() != whole.size()) return whole.width() * whole.height();
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        const QRgb a = whole.pixel(x, y);
        const QRgb b = shown.pixel(x, y);
        // A difference of up to 2 in a channel is let through as rounding.
        if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2)
          ++differing;
      }
    }
    return differing;
  }

  TemporaryFolder folder;
  std::shared_ptr<SidecarCanvasDocument> document;
  std::unique_ptr<CanvasView> view;
  // Declared last and so destroyed first, before the view it was given.
  std::unique_ptr<VorellTest::PaintCounter> counter;
};

// Marks of every kind under the new one: a hidden area, a step, a highlight and a stroke.
TEST_P(CanvasOnScreenTest, MarksDrawnMoveByMoveShowWhatAWholeRepaintShows) {
  const double m = GetParam().magnification;
  // Each where nothing lies yet, so that the press draws instead of picking up a mark.
  const struct {
    CanvasTool tool;
    QPointF from, to;
  } under[] = {{CanvasTool::blur, {20, 20}, {200, 150}},
               {CanvasTool::step, {260, 40}, {280, 70}},
               {CanvasTool::highlight, {40, 200}, {250, 290}},
               {CanvasTool::pen, {300, 200}, {480, 370}}};
  for (const auto& mark : under) {
    view->model().setTool(mark.tool);
    drag(mark.from * m, mark.to * m, 6);
    release(mark.to * m);
  }
  // Makes sure each drag added a mark; one that picked up an earlier mark would leave fewer.
  ASSERT_EQ(document->currentEdit().annotations.size(), 4U);
  view->model().setTool(GetParam().tool);
  const std::size_t madeBefore = view->layer().makes();

  // The path starts on empty picture and passes over the highlight, so the new mark has to be
  // painted together with what lies beneath it.
  drag(QPointF(10, 390) * m, QPointF(460, 60) * m, 24);

  EXPECT_TRUE(view->layer().isHeld());
  EXPECT_EQ(view->layer().makes(), madeBefore + 1) << "the layer is made once per gesture";
  // Must come before the release: only now is the picture on screen the sum of the many partial
  // paints.
  EXPECT_EQ(pixelsUnlikeAWholeRepaint(), 0) << "while drawing";
  release(QPointF(460, 60) * m);
  EXPECT_EQ(document->currentEdit().annotations.size(), 5U);
  EXPECT_FALSE(view->layer().isHeld()) << "the layer goes with the gesture";
  EXPECT_EQ(pixelsUnlikeAWholeRepaint(), 0) << "after the release";
}

// The magnifications lie below, at and above 1, so partial repaints are also tried where picture
// points do not fall on whole pixels.
INSTANTIATE_TEST_SUITE_P(Tools, CanvasOnScreenTest,
                         ::testing::Values(ScreenCase{"PenZoomedOut", CanvasTool::pen, 0.6},
                                           ScreenCase{"RectangleZoomedOut", CanvasTool::rectangle, 0.6},
                                           ScreenCase{"ArrowAtFullSize", CanvasTool::arrow, 1},
                                           ScreenCase{"BlurZoomedIn", CanvasTool::blur, 1.5},
                                           ScreenCase{"StepZoomedOut", CanvasTool::step, 0.6}),
                         VorellTest::CaseName());

}  // namespace
