/*
 * Draws the canvas with its marks selected, one mark at a time and during and after a crop, in the
 * light and the dark look, and saves the results as PNG files for a person to look at. A few pixel
 * checks on the crop's shading run alongside. The views of one look share a document, and the crop
 * is dragged by sending mouse events to the view. A last sheet shows the tool cursors.
 */
#include "VorellApp/Editor/CanvasCursors.h"
#include "VorellApp/Editor/CanvasView.h"
#include "VorellCore/Interface/Appearance.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

// A photo-like picture so that blur and highlight show what they do.
QImage stripedPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Makes a chequered pattern of cells 7 wide and 5 high: (0, 0) is light, (7, 0) dark and (7,
      // 5) light again. The dark cells shift in colour across the picture, and their channels stay
      // below 256.
      const bool stripe = ((x / 7) + (y / 5)) % 2 == 0;
      picture.setPixel(x, y, stripe ? qRgb(236, 228, 210) : qRgb(90 + x % 120, 130, 170 + y % 80));
    }
  }
  return picture;
}

// Builds a document with nine marks, one of each kind listed here. Their order sets the cell each
// one gets on the sheet below.
std::shared_ptr<VorellTest::FakeCanvasDocument> everyKind() {
  auto document = std::make_shared<VorellTest::FakeCanvasDocument>(PictureSize{600, 360});
  document->setPicture(stripedPicture(600, 360));
  AnnotationStyle blue = AnnotationStyle::standard();
  blue.color = MarkColor::blue;
  AnnotationStyle dashed = AnnotationStyle::standard();
  dashed.isDashed = true;
  PictureEdit edit;
  edit.annotations = {
      Annotation(Annotation::Arrow{{30, 40}, {160, 100}}, AnnotationStyle::standard()),
      Annotation(Annotation::Rectangle{{200, 30, 150, 80}}, dashed),
      Annotation(Annotation::Ellipse{{390, 30, 170, 90}}, blue),
      Annotation(Annotation::Text{{30, 160}, QStringLiteral("Text mark")}, AnnotationStyle::standard()),
      Annotation(Annotation::Blur{{220, 150, 120, 70}}, AnnotationStyle::standard()),
      Annotation(Annotation::Block{{390, 150, 100, 70}}, AnnotationStyle::standard()),
      Annotation(Annotation::Pen{{{40, 260}, {80, 300}, {120, 250}, {160, 310}}}, blue),
      Annotation(Annotation::Highlight{{220, 260, 150, 30}}, AnnotationStyle{MarkColor::yellow, 4, 20, false}),
      Annotation(Annotation::Step{{450, 290}}, AnnotationStyle::standard()),
  };
  document->setEdit(edit);
  return document;
}

QImage rendered(CanvasView& view) {
  QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the view may leave some of them untouched.
  picture.fill(Qt::transparent);
  // The image has one pixel for each view point, so the pixel positions in the test below are view
  // points.
  view.render(&picture);
  return picture;
}

TEST(CanvasReviewTest, WritesPicturesOfMarksSelectionAndCropForReviewByEye) {
  const QDir folder = VorellTest::reviewFolder(QStringLiteral("canvas-review"));
  for (const bool dark : {false, true}) {
    // The appearance is shared by the whole process, so it is set before the views are made and
    // put back after the loop.
    setDesktopAppearance(DesktopAppearance{dark, false});
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // A new document for each look, so the crop dragged in the light turn is not there in the dark
    // one.
    auto document = everyKind();

    CanvasView all(document);
    CanvasModel::IDs ids;
    for (const SharedAnnotation& mark : document->currentEdit().annotations) ids.insert(mark->id());
    all.model().setSelectedIDs(ids);
    const QImage allSelected = rendered(all);

    // Each kind alone selected shows its handles; the sheet puts the nine side by side.
    QImage sheet(600 * 3, 360 * 3, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    {
      QPainter painter(&sheet);
      int index = 0;
      for (const SharedAnnotation& mark : document->currentEdit().annotations) {
        CanvasView single(document);
        single.model().setSelectedIDs({mark->id()});
        // Fills the sheet row by row: mark 4 goes to column 4 % 3 = 1 and row 4 / 3 = 1, at (600,
        // 360).
        painter.drawImage(QPoint((index % 3) * 600, (index / 3) * 360), rendered(single));
        ++index;
      }
    }

    CanvasView cropping(document);
    cropping.setMagnification(1.5);
    cropping.model().setTool(CanvasTool::crop);
    // In view points. At a magnification of 1.5 the drag starts at (80, 60) in the picture.
    const QPointF from(120, 90);
    const QPointF to(700, 420);
    QMouseEvent press(QEvent::MouseButtonPress, from, from, cropping.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&cropping, &press);
    // A move reports no button of its own; the left one is listed as held, which makes it part of
    // the drag.
    QMouseEvent move(QEvent::MouseMove, to, to, cropping.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cropping, &move);
    // Must be taken between the move and the release, as the thirds are gone once the button is
    // up.
    const QImage whileDragging = rendered(cropping);
    QMouseEvent release(QEvent::MouseButtonRelease, to, to, cropping.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&cropping, &release);
    const QImage afterDrag = rendered(cropping);

    ASSERT_TRUE(allSelected.save(folder.filePath(QStringLiteral("canvas-all-selected-%1.png").arg(look))));
    ASSERT_TRUE(sheet.save(folder.filePath(QStringLiteral("canvas-each-selected-%1.png").arg(look))));
    ASSERT_TRUE(whileDragging.save(folder.filePath(QStringLiteral("canvas-crop-dragging-%1.png").arg(look))));
    ASSERT_TRUE(afterDrag.save(folder.filePath(QStringLiteral("canvas-crop-%1.png").arg(look))));
    // Outside the crop the picture is shaded by half; inside it shows as it is.
    CanvasView plain(document);
    // Uses the same magnification as the cropping view, so that equal pixel positions show the
    // same part of the picture.
    plain.setMagnification(1.5);
    const QImage unshaded = rendered(plain);
    // (20, 20) lies outside the frame, which starts at (120, 90). The bound is a little above half
    // to allow for rounding: a grey of 200 may come out as 111 at most.
    EXPECT_LE(qGray(afterDrag.pixel(20, 20)), qGray(unshaded.pixel(20, 20)) * 0.55 + 1);
    EXPECT_EQ(afterDrag.pixel(400, 300), unshaded.pixel(400, 300));
    // The thirds show only while the frame is dragged.
    EXPECT_NE(whileDragging, afterDrag);
  }
  // Puts the default appearance back for the tests that follow in this process.
  setDesktopAppearance(DesktopAppearance{});

  // The tool cursors at twice the screen scale, on grey so that the white halo shows.
  QImage cursors(QSize(32 * 4, 48) * 2, QImage::Format_ARGB32_Premultiplied);
  // The image is 256 x 96 pixels. With the ratio set, the painter works in points, so the cursors
  // stand 32 apart in a strip of 128 x 48.
  cursors.setDevicePixelRatio(2);
  cursors.fill(QColor(128, 128, 128));
  {
    QPainter painter(&cursors);
    painter.drawImage(QPointF(0, 0), namedCursorImage("vorell.tool.pen", 2));
    painter.drawImage(QPointF(32, 0), namedCursorImage("vorell.tool.block", 2));
    painter.drawImage(QPointF(64, 0), namedCursorImage("vorell.tool.crop", 2));
    painter.drawImage(QPointF(96, 0), badgedCursorImage("vorell.cut", 2));
  }
  ASSERT_TRUE(cursors.save(folder.filePath(QStringLiteral("canvas-cursors.png"))));
}

}  // namespace
