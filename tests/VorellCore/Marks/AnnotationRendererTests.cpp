/*
 * Renders marks such as arrows, blurs and text onto small made-up pictures and checks the
 * resulting pixels. One table of cases is compared with PNG goldens on disk, another by the centre
 * pixel of a flat picture, and single tests pin the pixellation grid, the hiding of text, the
 * flattened hiding marks and the cut at the crop. Marks and crops are in points from the top left;
 * the scale turns them into pixels. A normal run needs the goldens in place, and a regenerating
 * run writes them.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/TextLayout.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// The goldens are rewritten instead of compared when this variable is set.
const bool regenerating = qEnvironmentVariableIsSet("VORELL_REGENERATE_GOLDENS");

QString goldenPath(const std::string& name) {
  return QStringLiteral(VORELL_TEST_FIXTURES "/render/") + QString::fromStdString(name) + QStringLiteral(".png");
}

// A small picture with something on it to draw over: a soft diagonal ramp, a dark band
// and a white card, at `scale` pixels per point of a 120 × 80 point picture.
QImage fixturePicture(double scale = 1) {
  const int w = static_cast<int>(std::lround(120 * scale));
  const int h = static_cast<int>(std::lround(80 * scale));
  QImage image(w, h, QImage::Format_RGB32);
  // The ramp depends on x / w and y / h, so it looks the same at any scale: halfway across, red is
  // 180 + 30 = 210 for x = 60 of 120 as for x = 120 of 240.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(180 + (x * 60) / w, 200 + (y * 40) / h, 230 - (x * 40) / w));
  QPainter painter(&image);
  painter.scale(scale, scale);
  painter.fillRect(QRectF(0, 50, 120, 10), QColor(40, 60, 90));
  painter.fillRect(QRectF(70, 8, 42, 30), QColor(255, 255, 255));
  return image;
}

QImage solid(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

SharedAnnotation mark(Annotation::Shape shape, AnnotationStyle style = {}) {
  return Annotation(std::move(shape), style);
}

AnnotationStyle styled(RGBAColor color, double lineWidth, bool dashed = false, ArrowHeads heads = ArrowHeads::end,
                       double fontSize = 20) {
  AnnotationStyle style;
  style.color = color;
  style.lineWidth = lineWidth;
  style.isDashed = dashed;
  style.arrowHeads = heads;
  style.fontSize = fontSize;
  return style;
}

// The largest difference of any channel between two images of the same size; -1 when
// the sizes differ.
int largestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  // One 32-bit format on both sides lets a scan line be read as an array of QRgb. An RGB32 image
  // gets alpha 255 here, so a fixture can equal an opaque rendered image exactly.
  const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  for (int y = 0; y < left.height(); ++y) {
    const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
    const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
    for (int x = 0; x < left.width(); ++x) {
      largest = std::max({largest, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                          std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
    }
  }
  return largest;
}

struct GoldenCase {
  const char* name;
  std::vector<SharedAnnotation> marks;
  std::optional<PictureRect> crop;
  double scale;
};

// The rectangle row has negative sides: it starts at (100, 70) and runs back to (20, 20). The
// steps row puts a rectangle between the first two steps, so its golden also fixes how a mark of
// another kind affects them. In the last row the blur reaches x = 110 and y = 70, past the crop's
// edges at 100 and 60, and the arrow starts outside the crop.
std::vector<GoldenCase> goldenCases() {
  const RGBAColor translucentBlue{0.1, 0.45, 0.95, 0.6};
  return {
      {"arrow_end", {mark(Annotation::Arrow{{10, 70}, {100, 15}}, styled(MarkColor::red, 4))}, std::nullopt, 1},
      {"arrow_both_dashed",
       {mark(Annotation::Arrow{{10, 20}, {110, 60}}, styled(MarkColor::blue, 3, true, ArrowHeads::both))},
       std::nullopt,
       1},
      {"arrow_none",
       {mark(Annotation::Arrow{{15, 15}, {105, 70}}, styled(MarkColor::green, 6, false, ArrowHeads::none))},
       std::nullopt,
       1},
      {"rectangle", {mark(Annotation::Rectangle{{100, 70, -80, -50}}, styled(MarkColor::red, 4))}, std::nullopt, 1},
      {"rectangle_dashed",
       {mark(Annotation::Rectangle{{12, 12, 96, 56}}, styled(translucentBlue, 3, true))},
       std::nullopt,
       1},
      {"ellipse", {mark(Annotation::Ellipse{{10, 10, 100, 60}}, styled(MarkColor::green, 5))}, std::nullopt, 1},
      {"text",
       {mark(Annotation::Text{{6, 8}, QStringLiteral("Vorell 42\nsecond line")},
             styled(MarkColor::red, 4, false, ArrowHeads::end, 14))},
       std::nullopt,
       1},
      {"blur", {mark(Annotation::Blur{{50, 4, 66, 60}})}, std::nullopt, 1},
      {"block", {mark(Annotation::Block{{20, 20, 60, 30}}, styled({0.1, 0.1, 0.1, 0.2}, 4))}, std::nullopt, 1},
      {"pen",
       {mark(Annotation::Pen{{{10, 60}, {30, 20}, {50, 55}, {70, 15}, {95, 50}}}, styled(MarkColor::blue, 5)),
        mark(Annotation::Pen{{{105, 20}}}, styled(MarkColor::red, 10))},
       std::nullopt,
       1},
      {"highlight", {mark(Annotation::Highlight{{5, 30, 110, 28}}, styled(MarkColor::yellow, 4))}, std::nullopt, 1},
      {"steps",
       {mark(Annotation::Step{{22, 25}}, styled(MarkColor::yellow, 4)),
        mark(Annotation::Rectangle{{60, 50, 4, 4}}, styled(MarkColor::red, 1)),
        mark(Annotation::Step{{60, 25}}, styled(MarkColor::red, 4)),
        mark(Annotation::Step{{95, 55}}, styled(MarkColor::blue, 4, false, ArrowHeads::end, 30))},
       std::nullopt,
       1},
      {"crop_at_scale_two",
       {mark(Annotation::Arrow{{5, 75}, {110, 10}}, styled(MarkColor::red, 4)),
        mark(Annotation::Blur{{60, 30, 50, 40}})},
       PictureRect{20, 10, 80, 50},
       2},
  };
}

class RendererGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RendererGolden, MatchesItsGolden) {
  const GoldenCase& row = GetParam();
  const QImage rendered = AnnotationRenderer::render(fixturePicture(row.scale), row.marks, row.crop, row.scale);
  ASSERT_FALSE(rendered.isNull());
  ASSERT_EQ(rendered.format(), QImage::Format_ARGB32_Premultiplied);
  const QString path = goldenPath(row.name);
  // A regenerating run ends here, so it only proves that rendering and saving work. The comparison
  // below needs another run without the variable.
  if (regenerating) {
    ASSERT_TRUE(rendered.save(path, "PNG")) << path.toStdString();
    return;
  }
  const QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "missing golden " << path.toStdString();
  // Small differences are allowed for rounding in a different Qt build; shapes are not.
  EXPECT_LE(largestDifference(rendered, golden), 3) << path.toStdString();
  // Every mark changes the picture, so a golden of the bare picture could not pass.
  const QImage bare = AnnotationRenderer::render(fixturePicture(row.scale), {}, row.crop, row.scale);
  EXPECT_GT(largestDifference(rendered, bare), 40);
}

INSTANTIATE_TEST_SUITE_P(EveryMarkKind, RendererGolden, ::testing::ValuesIn(goldenCases()), VorellTest::CaseName{});

TEST(AnnotationRenderer, NoMarksAndNoCropGiveThePictureItself) {
  const QImage picture = fixturePicture();
  const QImage rendered = AnnotationRenderer::render(picture, {}, std::nullopt, 1);
  EXPECT_EQ(largestDifference(rendered, picture), 0);
}

TEST(AnnotationRenderer, UnusableInputGivesNothing) {
  const QImage picture = fixturePicture();
  EXPECT_TRUE(AnnotationRenderer::render(QImage(), {}, std::nullopt, 1).isNull());
  // Zero, a negative number, not-a-number and infinity all give a null image. A plain test for
  // scale <= 0 would let the last two through.
  for (double scale : {0.0, -1.0, std::nan(""), HUGE_VAL})
    EXPECT_TRUE(AnnotationRenderer::render(picture, {}, std::nullopt, scale).isNull()) << scale;
  // A crop outside the picture leaves no pixels.
  EXPECT_TRUE(AnnotationRenderer::render(picture, {}, PictureRect{500, 500, 20, 20}, 1).isNull());
}

struct PixelCase {
  const char* name;
  QRgb background;
  SharedAnnotation mark;
  QRgb expected;  // at the centre of the 40 × 40 picture
};

class RendererPixel : public ::testing::TestWithParam<PixelCase> {};

// Pixel (20, 20) has its middle at (20.5, 20.5). Colours may be off by 2 for rounding in the
// blend, but alpha must be exactly 255: a translucent mark still leaves the picture opaque.
TEST_P(RendererPixel, CentreTakesTheMarksColour) {
  const PixelCase& row = GetParam();
  const QImage rendered = AnnotationRenderer::render(solid(40, 40, row.background), {row.mark}, std::nullopt, 1);
  const QRgb centre = rendered.pixel(20, 20);
  EXPECT_NEAR(qRed(centre), qRed(row.expected), 2);
  EXPECT_NEAR(qGreen(centre), qGreen(row.expected), 2);
  EXPECT_NEAR(qBlue(centre), qBlue(row.expected), 2);
  EXPECT_EQ(qAlpha(centre), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Fills, RendererPixel,
    ::testing::Values(
        // Multiply at 45 %: white takes 0.55 + 0.45 × the colour, black stays black.
        PixelCase{"highlight_over_white", qRgb(255, 255, 255),
                  mark(Annotation::Highlight{{0, 0, 40, 40}}, styled(MarkColor::blue, 4)), qRgb(152, 192, 249)},
        PixelCase{"highlight_over_black", qRgb(0, 0, 0),
                  mark(Annotation::Highlight{{0, 0, 40, 40}}, styled(MarkColor::yellow, 4)), qRgb(0, 0, 0)},
        // The style's alpha never lets a block show through.
        PixelCase{"block_ignores_alpha", qRgb(255, 255, 255),
                  mark(Annotation::Block{{40, 40, -40, -40}}, styled({0, 0.5, 1, 0.2}, 4)), qRgb(0, 128, 255)},
        PixelCase{"arrow_to_itself_draws_nothing", qRgb(10, 200, 30),
                  mark(Annotation::Arrow{{20, 20}, {20, 20}}, styled(MarkColor::red, 8)), qRgb(10, 200, 30)},
        PixelCase{"pen_dot_has_the_line_width", qRgb(255, 255, 255),
                  mark(Annotation::Pen{{{20.5, 20.5}}}, styled({0, 0, 0, 1}, 6)), qRgb(0, 0, 0)},
        PixelCase{"empty_text_draws_nothing", qRgb(255, 255, 255),
                  mark(Annotation::Text{{0, 0}, QString()}, styled({0, 0, 0, 1}, 4, false, ArrowHeads::end, 80)),
                  qRgb(255, 255, 255)}),
    VorellTest::CaseName{});

TEST(AnnotationRenderer, PenDotIsAsWideAsTheLine) {
  const QImage rendered =
      AnnotationRenderer::render(solid(40, 40, qRgb(255, 255, 255)),
                                 {mark(Annotation::Pen{{{20, 20}}}, styled({0, 0, 0, 1}, 10))}, std::nullopt, 1);
  // Pixel 16 has its middle at 16.5, 3.5 across from the dot's centre and so well inside. Pixel 13
  // has it at 13.5, 6.5 away, far enough that the smoothed edge leaves it pure white.
  EXPECT_LT(qRed(rendered.pixel(16, 20)), 20);   // inside the radius of 5
  EXPECT_EQ(qRed(rendered.pixel(13, 20)), 255);  // outside it
}

// Calls the drawing step directly with a null pointer for the copy. The blur must then fill its
// square from 5 to 25 with flat grey and not leave the red picture in view.
TEST(AnnotationRenderer, BlurWithoutACopyShowsMidGrey) {
  QImage canvas = solid(30, 30, qRgb(255, 0, 0));
  {
    QPainter painter(&canvas);
    AnnotationRenderer::drawAnnotations({mark(Annotation::Blur{{5, 5, 20, 20}})}, painter, nullptr, 30, 30);
  }
  EXPECT_EQ(canvas.pixel(15, 15), qRgb(128, 128, 128));
  EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 0, 0));
}

// Each cell becomes the mean of the pixels it really has, even where the picture's edge cuts it
// short. Here the columns are 12 and 8 pixels wide, and the rows, from the top, 8 and 12 high.
TEST(AnnotationRenderer, PixellationAveragesCellsFromTheBottomLeft) {
  // 20 × 20 pixels at scale 1: cells of 12 pixels start at the left and bottom edges, so
  // the top row of cells is 8 pixels high.
  QImage picture = solid(20, 20, qRgb(0, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgb(240, 120, 60));
  const QImage cells = AnnotationRenderer::pixelated(picture, 1);
  ASSERT_EQ(cells.size(), picture.size());
  // Left column of cells: half coloured, half black.
  EXPECT_EQ(cells.pixel(0, 0), qRgb(120, 60, 30));
  EXPECT_EQ(cells.pixel(11, 19), qRgb(120, 60, 30));
  EXPECT_EQ(cells.pixel(12, 5), qRgb(0, 0, 0));
  // A row edge sits 12 pixels above the bottom, at y = 8.
  QImage striped = solid(20, 20, qRgb(0, 0, 0));
  // The white line at y = 7 is the last row of the top cells, giving 255 / 8 = 31.9, rounded to
  // 32. With a grid counted from the top, both checked pixels would hold 255 / 12, about 21.
  for (int x = 0; x < 20; ++x) striped.setPixel(x, 7, qRgb(255, 255, 255));
  const QImage rows = AnnotationRenderer::pixelated(striped, 1);
  EXPECT_EQ(rows.pixel(3, 0), qRgb(32, 32, 32));  // one white row of eight
  EXPECT_EQ(rows.pixel(3, 8), qRgb(0, 0, 0));
  EXPECT_TRUE(AnnotationRenderer::pixelated(QImage(), 1).isNull());
}

TEST(AnnotationRenderer, CellsAreTwelvePointsAndNeverUnderEightPixels) {
  EXPECT_DOUBLE_EQ(AnnotationRenderer::cellSize(1), 12);
  EXPECT_DOUBLE_EQ(AnnotationRenderer::cellSize(2), 24);
  // Twelve points at half scale would be 6 pixels, so the lower limit of 8 takes over.
  EXPECT_DOUBLE_EQ(AnnotationRenderer::cellSize(0.5), 8);
}

struct HidingCase {
  const char* name;
  Annotation::Hiding hiding;
  double scale;
};

class HidingMark : public ::testing::TestWithParam<HidingCase> {};

// Black words on white under a hiding mark: not one pixel of the covered area may keep a
// text pixel's value, and the area holds no shape finer than a cell.
TEST_P(HidingMark, NoPixelOfTheCoveredTextSurvives) {
  const HidingCase& row = GetParam();
  const double s = row.scale;
  QImage picture = solid(static_cast<int>(200 * s), static_cast<int>(60 * s), qRgb(255, 255, 255));
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(s, s);
    QFont font = TextLayout::markFont(16);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QPointF(10, 36), QStringLiteral("secret 4711 pass"));
  }
  const PictureRect covered{4, 10, 192, 40};
  const QImage rendered = AnnotationRenderer::render(
      picture, {mark(Annotation::hidingShape(row.hiding, covered), styled({0.2, 0.5, 0.9, 1}, 4))}, std::nullopt, s);
  ASSERT_FALSE(rendered.isNull());
  const QRect area(static_cast<int>(covered.x * s), static_cast<int>(covered.y * s),
                   static_cast<int>(covered.width * s), static_cast<int>(covered.height * s));
  int textPixels = 0;
  int survivors = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb original = picture.pixel(x, y);
      // Just the dark part of the smoothed glyphs counts as text. White background can come out
      // unchanged where a whole cell is white, and must not be taken for a survivor.
      if (qRed(original) > 128) continue;
      ++textPixels;
      if (rendered.pixel(x, y) == original) ++survivors;
    }
  }
  // Without enough dark pixels the check for survivors would pass on an empty drawing, for
  // instance when no glyphs were drawn.
  ASSERT_GT(textPixels, 200);
  EXPECT_EQ(survivors, 0);
  // Within one cell of the pixellation every pixel is the same.
  const int cell = static_cast<int>(AnnotationRenderer::cellSize(s));
  const int bottom = picture.height();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // These find the lower left pixel of the cell, with rows counted up from the bottom edge as
      // in the pixellation. At scale 1, with cells of 12 and a height of 60, x = 30 gives 24; for
      // y = 45, (59 − 45) / 12 = 1 full cell lies below, giving 60 − 12 − 1 = 47.
      const int cellLeft = (x / cell) * cell;
      const int cellBottom = bottom - ((bottom - 1 - y) / cell) * cell - 1;
      // A reference pixel outside the covered area still shows the bare picture, so its cell is
      // skipped. At scale 1 this drops columns 4 to 11 and rows 48 and 49.
      if (cellLeft < area.left() || cellBottom > area.bottom()) continue;
      ASSERT_EQ(rendered.pixel(x, y), rendered.pixel(cellLeft, cellBottom)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hidings, HidingMark,
                         ::testing::Values(HidingCase{"blur_at_scale_one", Annotation::Hiding::blur, 1},
                                           HidingCase{"blur_at_scale_two", Annotation::Hiding::blur, 2},
                                           HidingCase{"block", Annotation::Hiding::block, 1}),
                         VorellTest::CaseName{});

// The reader's copy: each hiding mark one flat colour, the mean of what it covers, at the
// picture's scale; other marks and marks off the picture are left out.
TEST(AnnotationRenderer, HidingMarksForAReaderAreFlatInTheMeanColour) {
  // 80 × 40 pixels at scale 2; the left quarter black, the rest white.
  QImage picture = solid(80, 40, qRgb(255, 255, 255));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
  // In pixels the first blur covers 0 to 40 both ways and the block 60 to 80 across, 20 to 40
  // down. The last blur starts at 50 × 2 = 100, beyond the width of 80.
  const std::vector<SharedAnnotation> marks{
      mark(Annotation::hidingShape(Annotation::Hiding::blur, {0, 0, 20, 20})),
      mark(Annotation::Rectangle{{22, 2, 10, 10}}, styled({0, 0, 1, 1}, 4)),
      mark(Annotation::hidingShape(Annotation::Hiding::block, {30, 10, 10, 10}), styled({1, 0, 0, 1}, 4)),
      mark(Annotation::hidingShape(Annotation::Hiding::blur, {50, 0, 10, 10})),
  };

  const auto flat = AnnotationRenderer::flatHidingMarks(picture, marks, 2);
  const QImage read = AnnotationRenderer::render(picture, flat, std::nullopt, 2);

  ASSERT_EQ(flat.size(), 2u);
  ASSERT_FALSE(read.isNull());
  // The blur covers 40 × 40 pixels, half of them black.
  for (const QPoint at : {QPoint(1, 1), QPoint(19, 20), QPoint(21, 38), QPoint(38, 5)}) {
    // Equal parts of black and white average 127.5, hence the tolerance of 1. The points lie on
    // both sides of the black edge at x = 20, so a step left there would show.
    EXPECT_NEAR(qRed(read.pixel(at)), 128, 1) << at.x() << "," << at.y();
    EXPECT_EQ(read.pixel(at), read.pixel(1, 1)) << at.x() << "," << at.y();
  }
  // The rectangle's line is 4 points or 8 pixels wide, so around its left side at x = 44 it would
  // have painted this pixel blue.
  EXPECT_EQ(read.pixel(45, 10), qRgb(255, 255, 255)) << "the rectangle is left out";
  EXPECT_EQ(read.pixel(70, 30), qRgb(255, 255, 255)) << "the block takes what it covers, not its own colour";
  EXPECT_TRUE(AnnotationRenderer::flatHidingMarks(QImage(), marks, 2).empty());
}

TEST(AnnotationRenderer, CropCutsMarksWithThePicture) {
  // A block reaching past the crop is cut with it at scale 2.
  const QImage rendered = AnnotationRenderer::render(solid(80, 80, qRgb(255, 255, 255)),
                                                     {mark(Annotation::Block{{0, 0, 20, 20}}, styled({0, 0, 0, 1}, 4))},
                                                     PictureRect{10, 10, 20, 20}, 2);
  // The crop's 20 points make 40 pixels. Inside it the block ends at 20 − 10 = 10 points, which is
  // pixel 20 at scale 2, so 19 is the last black pixel and 20 the first white one.
  ASSERT_EQ(rendered.size(), QSize(40, 40));
  EXPECT_EQ(rendered.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(rendered.pixel(39, 39), qRgb(255, 255, 255));
  EXPECT_EQ(rendered.pixel(19, 19), qRgb(0, 0, 0));
  EXPECT_EQ(rendered.pixel(20, 20), qRgb(255, 255, 255));
}

}  // namespace
