/*
 * Checks the sheet that marks are drawn on over the screen: how marks age, fade and leave the undo
 * history, what the palette's buttons do, and which pixels the sheet covers. Marks enter through
 * the document's history, and the sheet's timer, buttons and shown region follow from it. No test
 * waits for real time: the fade is stepped by handing fadeMarks a moment. The two fixtures differ
 * in the last constructor argument, which is false where the sheet has to be cut to a region.
 */
#include "VorellApp/Recording/ScreenDraw.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vorell;

namespace {

class ScreenDrawTest : public ::testing::Test {
public:
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  // The sheet's clock reads this value, which stands still unless a test moves it, so the moment a
  // mark is born is known exactly.
  double now = 500;
  std::unique_ptr<ScreenDraw> draw;

  void SetUp() override {
    settings.setScreenDrawFade(5);
    draw = std::make_unique<ScreenDraw>(settings, QRectF(100, 100, 400, 300), true);
    draw->clock = [this] { return now; };
  }

  void TearDown() override {
    // The sheet goes while the settings and the clock's value still exist; events left in the
    // queue are then delivered within this test and not during the next.
    draw.reset();
    QCoreApplication::sendPostedEvents();
  }

  // A mark of the colour added as the user would add it, at the current time.
  QUuid addMark(const RGBAColor& color = RGBAColor{1, 0, 0, 1}) {
    AnnotationStyle style = AnnotationStyle::standard();
    style.color = color;
    const Annotation mark(Annotation::Arrow{PicturePoint{10, 10}, PicturePoint{200, 150}}, style);
    // The mark is appended to a copy of the current picture and applied as one edit, so it becomes
    // a step that undo could take back.
    PictureEdit edit = draw->document()->history().current;
    edit.annotations.emplace_back(mark);
    draw->document()->apply(edit);
    return mark.id();
  }

  // No value means that the mark has left the picture, which is not the same as an alpha of 0.
  std::optional<double> alphaOf(const QUuid& id) const {
    for (const SharedAnnotation& mark : draw->document()->history().current.annotations) {
      if (mark->id() == id) return mark->style().color.alpha;
    }
    return std::nullopt;
  }
};

TEST_F(ScreenDrawTest, AMarkPalesOverTheLastPartOfItsLifeAndThenGoes) {
  const QUuid mark = addMark();
  ASSERT_TRUE(draw->fades());

  // With a life of 5 s, the moments fit an even fade over the last 0.6 s: full at 4.4, then 0.3 /
  // 0.6 = 0.5 at 4.7, and gone at 5.
  draw->fadeMarks(now + 4.4);
  EXPECT_EQ(alphaOf(mark), 1.0);
  draw->fadeMarks(now + 4.7);
  ASSERT_TRUE(alphaOf(mark));
  EXPECT_NEAR(*alphaOf(mark), 0.5, 1e-9);
  draw->fadeMarks(now + 5);

  EXPECT_EQ(alphaOf(mark), std::nullopt);
  EXPECT_FALSE(draw->fades()) << "the timer stops when no marks are left";
}

TEST_F(ScreenDrawTest, AFadedOutMarkCannotBeBroughtBackByUndo) {
  addMark();
  now += 1;
  addMark();

  // The marks were born at 500 and 501, and this is 506, so their ages are 6 and 5 and a single
  // call removes both.
  draw->fadeMarks(now + 5);
  draw->undoLast();

  EXPECT_TRUE(draw->document()->history().current.annotations.empty());
  EXPECT_FALSE(draw->document()->history().canUndo()) << "no step leads back to a faded mark";
}

TEST_F(ScreenDrawTest, WithoutALifetimeNoTimerRunsAndMarksStay) {
  // Set after the sheet was built, and it must still take effect; 0 means that marks do not fade
  // at all.
  settings.setScreenDrawFade(0);

  const QUuid mark = addMark();
  draw->fadeMarks(now + 100);

  EXPECT_FALSE(draw->fades());
  EXPECT_EQ(alphaOf(mark), 1.0);
}

TEST_F(ScreenDrawTest, ASelectedMarkDoesNotAge) {
  const QUuid mark = addMark();

  draw->canvas()->model().setSelectedIDs({mark});
  // Twice the mark's life, yet it stays because it is selected. This call also moves its birth to
  // 510, so at 514.7 its age is 4.7 and its alpha is half. The new life counts from the last fade
  // step while selected, as the clock itself still reads 500.
  draw->fadeMarks(now + 10);
  draw->canvas()->model().setSelectedIDs({});
  draw->fadeMarks(now + 14.7);

  ASSERT_TRUE(alphaOf(mark)) << "its life starts again when it is let go";
  EXPECT_NEAR(*alphaOf(mark), 0.5, 1e-9);
}

TEST_F(ScreenDrawTest, ARecolouredMarkFadesFromItsNewAlpha) {
  const QUuid mark = addMark(RGBAColor{1, 0, 0, 1});
  draw->fadeMarks(now + 4.5);

  draw->canvas()->model().setSelectedIDs({mark});
  // The mark has already paled a little by now. The chosen alpha of 0.4 replaces that and becomes
  // the value the next fade starts from: at age 4.7 it is 0.4 × 0.5 = 0.2.
  draw->colorChosen(RGBAColor{1, 1, 0, 0.4});
  // Held selected, its life starts again at 4.5.
  draw->fadeMarks(now + 4.5);
  draw->canvas()->model().setSelectedIDs({});
  draw->fadeMarks(now + 4.5 + 4.7);

  ASSERT_TRUE(alphaOf(mark));
  EXPECT_NEAR(*alphaOf(mark), 0.4 * 0.5, 1e-9);
}

TEST_F(ScreenDrawTest, ClearRemovesEveryMarkAndStopsTheFade) {
  addMark();
  addMark();

  draw->clearPressed();

  EXPECT_TRUE(draw->document()->history().current.annotations.empty());
  EXPECT_FALSE(draw->fades());
  // The birth times have to go together with the marks, or the fade would keep track of marks that
  // no longer exist.
  EXPECT_TRUE(draw->born().empty());
}

TEST_F(ScreenDrawTest, DrawingTakesTheMouseAndShowsThePaletteWithThePenChosen) {
  draw->sheet()->show();

  draw->setDrawingActive(true, nullptr, nullptr);

  EXPECT_FALSE(draw->sheet()->windowFlags().testFlag(Qt::WindowTransparentForInput));
  ASSERT_NE(draw->palette(), nullptr);
  EXPECT_TRUE(draw->palette()->isVisible());
  EXPECT_EQ(draw->canvas()->model().tool(), CanvasTool::pen);
  EXPECT_TRUE(draw->canvas()->model().isSketching());
  EXPECT_EQ(draw->toolButtons().size(), 7u);
  EXPECT_FALSE(draw->undoButton()->isEnabled());
  EXPECT_FALSE(draw->clearButton()->isEnabled());

  // The mark comes through the document and not through the canvas, so the buttons must follow the
  // history itself.
  addMark();
  EXPECT_TRUE(draw->undoButton()->isEnabled());
  EXPECT_TRUE(draw->clearButton()->isEnabled());
  draw->toolPressed(999);
  EXPECT_EQ(draw->canvas()->model().tool(), CanvasTool::pen) << "a tag that names no tool chooses the pen";
  // A tool button's tag is its CanvasTool value as a number.
  draw->toolPressed(static_cast<int>(CanvasTool::arrow));
  EXPECT_EQ(draw->canvas()->model().tool(), CanvasTool::arrow);

  draw->setDrawingActive(false, nullptr, nullptr);
  EXPECT_TRUE(draw->sheet()->windowFlags().testFlag(Qt::WindowTransparentForInput)) << "presses pass through";
  EXPECT_FALSE(draw->palette()->isVisible());
  EXPECT_EQ(draw->document()->history().current.annotations.size(), 1u) << "the marks stay";
}

}  // namespace

namespace {

// Without a compositing manager the sheet shows a still of the area while drawing, and only its
// marks' pixels otherwise.
class OpaqueScreenDrawTest : public ::testing::Test {
public:
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  // The areas asked for, in screen coordinates and in the order of asking.
  std::vector<QRect> pictured;
  std::unique_ptr<ScreenDraw> draw;

  void SetUp() override {
    // Stands in for reading the screen: it notes the area and answers with a plain picture of the
    // same size.
    setScreenPictureOverride([this](const QRect& global) -> std::optional<QImage> {
      pictured.push_back(global);
      QImage picture(global.size(), QImage::Format_ARGB32_Premultiplied);
      picture.fill(QColor(10, 200, 30));
      return picture;
    });
    draw = std::make_unique<ScreenDraw>(settings, QRectF(100, 100, 400, 300), false);
  }

  void TearDown() override {
    // The sheet goes before the override, and the override must not outlive the fixture, since it
    // writes into the fixture's list.
    draw.reset();
    setScreenPictureOverride(std::nullopt);
    QCoreApplication::sendPostedEvents();
  }
};

TEST_F(OpaqueScreenDrawTest, ShowsAStillWhileDrawingAndOnlyItsMarksOtherwise) {
  EXPECT_TRUE(draw->shownPixels().isEmpty()) << "an empty sheet shows nothing over the live screen";

  draw->setDrawingActive(true, nullptr, nullptr);
  ASSERT_EQ(pictured, std::vector<QRect>{QRect(100, 100, 400, 300)});
  EXPECT_EQ(draw->still().pixelColor(5, 5), QColor(10, 200, 30));
  // The still was asked for at (100, 100) on the screen, but the shown region is counted from the
  // sheet's own corner.
  EXPECT_EQ(draw->shownPixels(), QRegion(0, 0, 400, 300));

  AnnotationStyle style = AnnotationStyle::standard();
  style.lineWidth = 4;
  PictureEdit edit;
  edit.annotations.emplace_back(Annotation(Annotation::Rectangle{PictureRect{50, 50, 100, 80}}, style));
  draw->document()->apply(edit);
  draw->setDrawingActive(false, nullptr, nullptr);

  const QRegion shown = draw->shownPixels();
  EXPECT_FALSE(shown.isEmpty());
  // The outline lies around x 50 to 150 and y 50 to 130. The box allows about 10 pixels more on
  // each side, for half the line's width of 4 and its smoothed edges.
  EXPECT_TRUE(QRect(40, 40, 120, 100).contains(shown.boundingRect())) << "cut to the mark's pixels";
  // The middle of the rectangle: 50 + 100 / 2 and 50 + 80 / 2.
  EXPECT_FALSE(shown.contains(QPoint(100, 90))) << "the live screen shows inside the outline";

  draw->clearPressed();
  EXPECT_TRUE(draw->shownPixels().isEmpty());
}

// The pixels the marks touch, drawn all at once over the whole sheet.
QRegion touchedAtOnce(const std::vector<SharedAnnotation>& marks) {
  QImage drawn(400, 300, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture is read.
    QPainter painter(&drawn);
    // Smoothed edges touch more pixels than hard ones, so this setting matters to a comparison
    // that is exact to the pixel.
    painter.setRenderHint(QPainter::Antialiasing, true);
    AnnotationRenderer::drawAnnotations(marks, painter, nullptr, 400, 300);
  }
  return touchedPixels(drawn);
}

TEST_F(OpaqueScreenDrawTest, TheSheetIsCutToEveryPixelEachKindOfMarkTouches) {
  AnnotationStyle thick = AnnotationStyle::standard();
  thick.lineWidth = 12;
  const std::vector<Annotation::Shape> shapes{
      Annotation::Pen{{{20, 30}, {60, 35}, {100, 80}, {90, 140}}},
      Annotation::Arrow{PicturePoint{150, 20}, PicturePoint{250, 120}},
      Annotation::Rectangle{PictureRect{30, 180, 90, 70}},
      Annotation::Ellipse{PictureRect{160, 170, 100, 60}},
      Annotation::Highlight{PictureRect{280, 30, 100, 30}},
      Annotation::Text{PicturePoint{280, 200}, QStringLiteral("Wg")},
      // Past the sheet's edge: cut at it.
      Annotation::Arrow{PicturePoint{350, 250}, PicturePoint{420, 320}},
  };
  draw->setDrawingActive(true, nullptr, nullptr);
  PictureEdit edit;
  for (const auto& shape : shapes) edit.annotations.emplace_back(Annotation(shape, thick));
  draw->document()->apply(edit);
  draw->setDrawingActive(false, nullptr, nullptr);
  // Regions are compared as pixels: the same pixels may come in other rectangles.
  EXPECT_TRUE((draw->shownPixels() ^ touchedAtOnce(edit.annotations)).isEmpty());
  for (std::size_t index = 0; index < shapes.size(); ++index) {
    // Comparing the whole could pass with a mark missing on both sides, so each mark must also
    // draw something by itself.
    const QRegion alone = touchedAtOnce({edit.annotations[index]});
    EXPECT_FALSE(alone.isEmpty()) << "mark " << index;
    EXPECT_TRUE((alone - draw->shownPixels()).isEmpty()) << "every pixel of mark " << index;
  }

  // A mark moved away leaves its old pixels to the live screen; a new colour keeps the cut.
  const SharedAnnotation moved = edit.annotations[0]->moved(200, 100);
  edit.annotations[0] = moved;
  // Taken before the second mark is made paler, so the expected cut is the one for its old alpha.
  const QRegion afterTheMove = touchedAtOnce(edit.annotations);
  AnnotationStyle paler = edit.annotations[1]->style();
  paler.color.alpha = 0.3;
  // The id and the shape are kept, so this is the same mark with nothing but its colour changed.
  edit.annotations[1] = Annotation(edit.annotations[1]->id(), edit.annotations[1]->shape(), paler);
  draw->document()->apply(edit);
  EXPECT_TRUE((draw->shownPixels() ^ afterTheMove).isEmpty());
  // A point on the pen's old path, which the move by (200, 100) has carried to (260, 135).
  EXPECT_FALSE(draw->shownPixels().contains(QPoint(60, 35)));
}

}  // namespace
