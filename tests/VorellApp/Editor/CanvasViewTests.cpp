/*
 * Drives a CanvasView with mouse and key events and checks the marks, the history, the stored edit
 * and the cached picture that result. The fixture ties a document that keeps its edit on disk to
 * the view, so that a change in the document makes the view's model load the marks again.
 * Positions are in view points, and tests that magnify the view get picture coordinates divided by
 * that factor. Events are sent directly, so their effect can be checked as soon as a drag returns.
 */
#include "VorellApp/Editor/CanvasView.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "tests/Support/SidecarCanvasDocument.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;
using VorellTest::SidecarCanvasDocument;
using VorellTest::TemporaryFolder;

namespace {

QImage gradientPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // Red runs from 40 to 239 and green from 90 to 239, so the channels stay in range for a
    // picture of any size.
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(40 + x % 200, 90 + y % 150, 160));
  }
  return picture;
}

void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, at, widget->mapToGlobal(at), button, held, modifiers);
  QCoreApplication::sendEvent(widget, &event);
}

// A drag with the main button as the window system delivers it, in view points.
void dragOn(QWidget* widget, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
  // Four equal moves, the last one at the end point itself: from 40 to 120 they fall on 60, 80,
  // 100 and 120. The release then adds no further distance.
  for (int step = 1; step <= 4; ++step) {
    send(widget, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton, modifiers);
  }
  send(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

class CanvasViewTest : public ::testing::Test {
protected:
  CanvasViewTest()
      : document(std::make_shared<SidecarCanvasDocument>(folder / "shot.png", gradientPicture(400, 300))),
        view(document) {
    // Reaches just the fixture's own view; another CanvasView on the same document is not told of
    // changes.
    document->onChange = [this] { view.model().reloadMarks(); };
  }

  // The order of these members matters. The document is made from the folder and the view from the
  // document, and they are destroyed the other way round, so the folder goes last.
  TemporaryFolder folder;
  std::shared_ptr<SidecarCanvasDocument> document;
  CanvasView view;
};

TEST_F(CanvasViewTest, EachToolsDragIsOneHistoryEntryKeptOnDisk) {
  const std::vector<CanvasTool> tools{CanvasTool::arrow, CanvasTool::rectangle, CanvasTool::ellipse, CanvasTool::blur,
                                      CanvasTool::pen,   CanvasTool::highlight, CanvasTool::step};
  // Steps down by 40 for drags 30 high, so the marks do not overlap. The seventh drag ends at 280,
  // still inside the picture's 300.
  double top = 10;
  for (CanvasTool tool : tools) {
    view.model().setTool(tool);
    const std::size_t before = document->history.past.size();

    dragOn(&view, QPointF(40, top), QPointF(120, top + 30));

    EXPECT_EQ(document->history.past.size(), before + 1) << canvasToolCaseName(tool);
    // Compared after each drag, so an edit that reached the disk only at the end would fail.
    EXPECT_EQ(document->onDisk(), document->currentEdit()) << canvasToolCaseName(tool);
    top += 40;
  }
  EXPECT_EQ(document->currentEdit().annotations.size(), tools.size());
  EXPECT_TRUE(document->sidecarExists());
}

TEST_F(CanvasViewTest, AnEraseDragIsOneEntryAndMovingAndResizingAreOneEach) {
  // View points are now twice the picture's: the first rectangle, from (40, 40) to (200, 200),
  // becomes 20, 20, 80, 80 in the picture.
  view.setMagnification(2);
  view.model().setTool(CanvasTool::rectangle);
  dragOn(&view, QPointF(40, 40), QPointF(200, 200));
  dragOn(&view, QPointF(40, 300), QPointF(200, 400));
  dragOn(&view, QPointF(300, 40), QPointF(500, 200));
  const std::size_t drawn = document->history.past.size();

  view.model().setTool(CanvasTool::select);
  view.model().clearSelection();
  // Starts at the middle of the first rectangle's left edge. With nothing selected it moves the
  // whole mark by 10 picture points each way, to 30, 30, 80, 80.
  dragOn(&view, QPointF(40, 120), QPointF(60, 140));
  // Starts at (110, 110) in the picture, the lower right corner after the move, and pulls it to
  // (130, 130). That gives the 100 x 100 checked below.
  dragOn(&view, QPointF(220, 220), QPointF(260, 260));
  EXPECT_EQ(document->history.past.size(), drawn + 2);
  EXPECT_EQ(document->currentEdit().annotations[0]->bounds(), (PictureRect{30, 30, 100, 100}));
  view.model().setTool(CanvasTool::eraser);
  // Runs from a corner of the second rectangle to a corner of the third. Two of the three marks
  // go, yet the history grows by one entry.
  dragOn(&view, QPointF(40, 300), QPointF(300, 200));

  EXPECT_EQ(document->history.past.size(), drawn + 3);
  EXPECT_EQ(document->onDisk(), document->currentEdit());
  EXPECT_EQ(document->currentEdit().annotations.size(), 1U);
}

TEST_F(CanvasViewTest, ACropTooSmallRestoresThePreviousFrameAndKeepsTheCrop) {
  view.model().setTool(CanvasTool::crop);
  dragOn(&view, QPointF(20, 20), QPointF(220, 220));
  ASSERT_EQ(document->onDisk().crop, (PictureRect{20, 20, 200, 200}));
  const int writes = document->writes;

  // 100 high but just 5 wide, so one short side is enough to refuse the frame.
  dragOn(&view, QPointF(300, 10), QPointF(305, 110));

  EXPECT_EQ(view.model().cropFrame(), (PictureRect{20, 20, 200, 200}));
  // A refused crop must not cause a write, not even one that stores the same edit again.
  EXPECT_EQ(document->writes, writes);
  EXPECT_EQ(document->onDisk().crop, (PictureRect{20, 20, 200, 200}));
}

TEST_F(CanvasViewTest, ShiftDragsDrawSquaresThroughTheView) {
  view.model().setTool(CanvasTool::ellipse);

  dragOn(&view, QPointF(10, 10), QPointF(40, 20), Qt::ShiftModifier);

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  // The drag is 30 by 10; with Shift the longer side sets both.
  EXPECT_EQ(document->currentEdit().annotations[0]->bounds(), (PictureRect{10, 10, 30, 30}));
}

TEST_F(CanvasViewTest, TheMiddleButtonAndTheSpaceBarScrollTheAreaAroundTheCanvas) {
  QScrollArea area;
  area.resize(200, 150);
  auto* canvas = new CanvasView(document);
  // The scroll area takes ownership of the canvas, which is why it is made with a plain new.
  area.setWidget(canvas);
  area.show();
  canvas->setMagnification(2);
  // A scroll bar limits its value to its range, so this has to come after the magnification that
  // makes the canvas large enough.
  area.horizontalScrollBar()->setValue(300);
  area.verticalScrollBar()->setValue(200);

  send(canvas, QEvent::MouseButtonPress, QPointF(400, 300), Qt::MiddleButton, Qt::MiddleButton);
  send(canvas, QEvent::MouseMove, QPointF(350, 260), Qt::NoButton, Qt::MiddleButton);
  send(canvas, QEvent::MouseButtonRelease, QPointF(350, 260), Qt::MiddleButton, Qt::NoButton);
  // The canvas follows the pointer: moving 50 left and 40 up raises the bars from 300 to 350 and
  // from 200 to 240.
  EXPECT_EQ(area.horizontalScrollBar()->value(), 350);
  EXPECT_EQ(area.verticalScrollBar()->value(), 240);

  // With the pen chosen, a drag that was not taken for scrolling would leave a stroke, and the
  // last check would find it.
  canvas->model().setTool(CanvasTool::pen);
  VorellTest::pressKey(canvas, Qt::Key_Space);
  // No release follows in this test, so the space bar counts as held during the drag. Moving 20 to
  // the right then lowers the bar from 350 to 330.
  QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(canvas, &spaceDown);
  dragOn(canvas, QPointF(400, 300), QPointF(420, 300));
  EXPECT_EQ(area.horizontalScrollBar()->value(), 330);
  EXPECT_TRUE(document->currentEdit().annotations.empty());
}

TEST_F(CanvasViewTest, AChangeOfMarksDoesNotTakeThePictureAgain) {
  view.resize(400, 300);
  (void)VorellTest::renderedAlone(&view);
  ASSERT_EQ(view.drawings(), 1U);

  view.model().setTool(CanvasTool::rectangle);
  dragOn(&view, QPointF(40, 40), QPointF(200, 200));
  (void)VorellTest::renderedAlone(&view);

  // The count stays at 1 although a mark was added and the view drawn again: marks are painted
  // without preparing the picture anew.
  EXPECT_EQ(view.drawings(), 1U);
}

TEST_F(CanvasViewTest, ZoomedOutViewsKeepThePictureScaledForTheScreen) {
  view.setMagnification(0.2);
  (void)VorellTest::renderedAlone(&view);
  (void)VorellTest::renderedAlone(&view);

  // 400 x 300 at 0.2 is 80 x 60.
  EXPECT_EQ(view.pyramid().scaled().size(), QSize(80, 60));
  EXPECT_EQ(view.pyramid().scalings(), 1U) << "a repaint copies the scaled pixels";
  view.setMagnification(0.5);
  (void)VorellTest::renderedAlone(&view);
  EXPECT_EQ(view.pyramid().scaled().size(), QSize(200, 150));
  // The new magnification needs one more scaling, which makes two for the three times the view was
  // drawn.
  EXPECT_EQ(view.pyramid().scalings(), 2U);
}

}  // namespace
