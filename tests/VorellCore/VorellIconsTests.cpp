/*
 * Compares the built-in icon set with a table of expected paints, checks the path text of selected
 * layers and draws the icons to see that they leave visible ink. Each icon is a list of layers, a
 * path and a paint, whose order matters because later layers are painted over or cut into earlier
 * ones. The describe functions turn those layers into the wording of the table, so a changed
 * width, opacity or order shows up as a readable text difference. The last test paints the whole
 * set on one sheet, saves it and then measures the saved picture.
 */
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/IconPath.h"
#include "VorellCore/Icons/VorellIcons.h"
#include "tests/Support/ReviewFolder.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace Vorell;

namespace {

// Every icon of the set with its layers' paints in painting order.
struct PaintsRow {
  const char* name;
  // Must match the output of describe exactly, with single spaces and numbers in stream format:
  // `stroke 2`, not `stroke 2.0`. Each kind and number pair is one layer, so "fill 0.3 stroke 1.8
  // cut 1.2 fill 1" stands for four.
  const char* paints;
};

// Row order is free, since the names are sorted before they are compared, but the order inside
// `paints` is the painting order. A new icon needs a row here and a higher total in
// HoldsExactlyTheNamedIcons.
const PaintsRow paintTable[] = {
    {"vorell.mark", "fill 1 stroke 2.754 fill 1 fill 1 stroke 2.754 fill 1"},
    {"vorell.capture", "fill 0.3 stroke 1.8 stroke 1.8"},
    {"vorell.markup", "fill 0.3 stroke 1.8 cut 1.2 fill 1"},
    {"vorell.delay", "fill 0.3 stroke 1.8 cut 1.2 fill 0.3 stroke 1.8 stroke 1.8"},
    {"vorell.text", "fill 0.3 stroke 1.8 stroke 1.6"},
    {"vorell.record", "fill 0.3 stroke 1.8 fill 1"},
    {"vorell.editor", "fill 0.3 stroke 1.8 cut 1.2 fill 1"},
    {"vorell.library", "fill 1 fill 1 fill 0.3 stroke 1.8 fill 0.3 stroke 1.8"},
    {"vorell.folder", "fill 0.3 stroke 1.8 fill 1"},
    {"vorell.bar", "fill 0.3 stroke 1.8 fill 1"},
    {"vorell.bar.hidden", "fill 0.3 stroke 1.8 fill 1 cutLine 4.2 stroke 1.8"},
    {"vorell.settings", "fill 0.3 stroke 1.8 cut 0 stroke 1.8"},
    {"vorell.stop", "fill 1"},
    {"vorell.cancel", "stroke 2.2"},
    {"vorell.handle", "stroke 2"},
    {"vorell.recent", "fill 0.3 stroke 1.8 fill 1 stroke 0.8 stroke 1.8"},
    {"vorell.tool.select", "fill 0.3 stroke 1.8"},
    {"vorell.tool.arrow", "stroke 2.2"},
    {"vorell.tool.rectangle", "fill 0.3 stroke 1.8"},
    {"vorell.tool.ellipse", "fill 0.3 stroke 1.8"},
    {"vorell.tool.text", "stroke 2.1"},
    {"vorell.tool.blur", "fill 0.3 stroke 1.8 fill 1"},
    {"vorell.tool.step", "fill 0.3 stroke 1.8 cut 1.2 fill 1 cutLine 1.9"},
    {"vorell.tool.crop", "fill 0.3 stroke 2"},
    {"vorell.tool.block", "fill 0.3 stroke 1.8 stroke 1.8 fill 1"},
    {"vorell.tool.pen", "stroke 2.2"},
    {"vorell.tool.highlight", "stroke 4.2@0.35 cut 1.2 fill 1"},
    {"vorell.tool.eraser", "fill 0.3 stroke 1.8 fill 1 stroke 1.8 stroke 1.8"},
    {"vorell.undo", "stroke 2.1"},
    {"vorell.redo", "stroke 2.1"},
    {"vorell.copy", "fill 0.3 stroke 1.8 cut 1.2 fill 1"},
    {"vorell.copy.file", "fill 0.3 stroke 1.8 cut 1.2 fill 1 cutLine 0.9"},
    {"vorell.save", "stroke 2.1"},
    {"vorell.save.as", "fill 0.3 stroke 1.8 cutLine 4.5 stroke 2.1"},
    {"vorell.sidebar", "fill 0.3 fill 1 stroke 1.8"},
    {"vorell.textsize", "stroke 1.7 stroke 2.1"},
    {"vorell.zoom.in", "fill 0.3 stroke 1.8 stroke 2.4 stroke 1.8"},
    {"vorell.zoom.out", "fill 0.3 stroke 1.8 stroke 2.4 stroke 1.8"},
    {"vorell.zoom.fit", "stroke 2.1"},
    {"vorell.zoom.actual", "fill 0.3 stroke 1.8 stroke 2.4 stroke 1.7"},
    {"vorell.shrink", "stroke 2.1"},
    {"vorell.up", "stroke 2.3"},
    {"vorell.next", "stroke 2.3"},
    {"vorell.back", "stroke 2.3"},
    {"vorell.down", "stroke 2.3"},
    {"vorell.check", "stroke 2.4"},
    {"vorell.trash", "fill 0.3 stroke 1.8 stroke 1.8 stroke 1.5"},
    {"vorell.revert", "stroke 2 fill 1 stroke 0.8"},
    {"vorell.play", "fill 1"},
    {"vorell.pause", "fill 1"},
    {"vorell.playpause", "fill 1 fill 1"},
    {"vorell.cut", "stroke 1.8 stroke 2.1"},
    {"vorell.keep", "fill 0.3 cut 0 fill 1 stroke 1.9"},
    {"vorell.sound", "fill 1 stroke 1.8"},
    {"vorell.sound.off", "fill 1 stroke 1.8 cutLine 4.4 stroke 2"},
    {"vorell.rec", "fill 0.3 stroke 1.8 fill 1"},
    {"vorell.dot", "fill 1"},
    {"vorell.timer", "stroke 2 stroke 1.8 fill 0.3 stroke 1.8 stroke 1.8"},
    {"vorell.pointer", "fill 0.3 stroke 1.8"},
    {"vorell.pointer.off", "fill 0.3 stroke 1.8 cutLine 4.4 stroke 2"},
    {"vorell.mic", "fill 1 stroke 1.8"},
    {"vorell.mic.off", "fill 1 stroke 1.8 cutLine 4.4 stroke 2"},
    {"vorell.draw", "stroke 2 cut 1.2 fill 1"},
    {"vorell.film", "fill 0.3 stroke 1.8 stroke 1.4 fill 1"},
    {"vorell.play.badge", "fill 0.3 fill 1"},
    {"vorell.cut.badge", "fill 0.3 stroke 1.6 stroke 1.6"},
    {"vorell.screen.rec", "fill 0.3 stroke 1.8 cut 1.2 fill 1"},
    {"vorell.power", "stroke 2 stroke 2"},
    {"vorell.keyboard", "fill 0.3 stroke 1.8 fill 1 stroke 1.8"},
    {"vorell.seal", "fill 0.3 stroke 1.8 stroke 2.1"},
    {"vorell.help", "stroke 1.9 fill 1 fill 0.3 stroke 1.8"},
    {"vorell.globe", "fill 0.3 stroke 1.8 stroke 1.6"},
    {"vorell.glass", "fill 0.3 stroke 1.8 stroke 1.5"},
    {"vorell.caption", "fill 0.3 stroke 1.8 stroke 2"},
    {"vorell.eye.off", "fill 0.3 stroke 1.8 fill 1 cutLine 4.4 stroke 2"},
    {"vorell.search", "fill 0.3 stroke 1.8 stroke 2.4"},
    {"vorell.diagnostics", "fill 0.3 stroke 1.8 stroke 1.6 cut 1.2 fill 0.3 stroke 1.8 stroke 2.2"},
    {"vorell.log", "fill 0.3 stroke 1.8 fill 1 stroke 1.6"},
    {"vorell.check.circle", "fill 0.3 stroke 1.8 stroke 2.1"},
    {"vorell.open.out", "fill 0.3 stroke 1.8 cutLine 4.4 stroke 2"},
    {"vorell.accessibility", "fill 0.3 stroke 1.8 fill 1 stroke 1.8"},
    {"vorell.parts", "fill 0.3 stroke 1.8 stroke 1.4 fill 1"},
    {"vorell.windows", "fill 0.3 stroke 1.8 cut 1.2 fill 0.3 stroke 1.8 fill 1"},
    {"vorell.then", "fill 0.3 stroke 1.8 cutLine 4.4 stroke 2"},
    {"vorell.clipboard", "fill 0.3 stroke 1.8 stroke 1.6 cut 1.2 fill 1"},
    {"vorell.dial", "fill 0.3 stroke 1.8 stroke 2.1 fill 1 stroke 1.6"},
    {"vorell.picture", "fill 0.3 stroke 1.8 fill 1 stroke 0.8 fill 1"},
    {"vorell.archive", "fill 1 fill 0.3 stroke 1.8 stroke 1.8"},
    {"vorell.mail", "fill 0.3 stroke 1.8 stroke 1.8"},
    {"vorell.info", "fill 0.3 stroke 1.8 fill 1 stroke 2.1"},
    {"vorell.warning", "fill 0.3 stroke 1.8 stroke 2.1 fill 1"},
    {"vorell.failure", "fill 0.3 stroke 1.8 stroke 2.1"},
    {"vorell.hourglass", "stroke 2 fill 0.3 stroke 1.8 fill 1"},
    {"vorell.hourglass.low", "stroke 2 fill 0.3 stroke 1.8 fill 1"},
    {"vorell.upgrade", "fill 0.3 stroke 1.8 stroke 2.1"},
    {"vorell.refresh", "stroke 2 fill 1 stroke 0.8"},
};

std::string describe(const IconArt::Paint& paint) {
  std::ostringstream out;
  if (const auto* fill = std::get_if<IconArt::Fill>(&paint)) out << "fill " << fill->opacity;
  if (const auto* stroke = std::get_if<IconArt::Stroke>(&paint)) {
    out << "stroke " << stroke->width;
    if (stroke->opacity < 1) out << "@" << stroke->opacity;
  }
  if (const auto* cut = std::get_if<IconArt::Cut>(&paint)) out << "cut " << cut->margin;
  if (const auto* cutLine = std::get_if<IconArt::CutLine>(&paint)) out << "cutLine " << cutLine->width;
  return out.str();
}

std::string describe(const IconArt& art) {
  std::string text;
  // Puts a space before each layer but the first, so the text has none at either end and an icon
  // without layers gives an empty string.
  for (const auto& layer : art.layers) text += (text.empty() ? "" : " ") + describe(layer.paint);
  return text;
}

QImage render(const IconArt& art, int size, QColor background = Qt::transparent) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage has undefined contents, so it has to be filled before painting. With the default
  // transparent fill, a pixel with alpha above 0 is one the icon has painted, which is what
  // opaquePixels relies on.
  image.fill(background);
  QPainter painter(&image);
  paintIconArt(&painter, art, QColor(Qt::black), std::nullopt, QRectF(0, 0, size, size));
  return image;
}

int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Counts each pixel with some alpha, so faint edge pixels from antialiasing count as much as
    // solid ones.
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
  }
  return count;
}

TEST(VorellIcons, HoldsExactlyTheNamedIcons) {
  std::vector<std::string> expected;
  for (const auto& row : paintTable) expected.emplace_back(row.name);
  // Lets the table stay grouped by topic while names() is expected in sorted order.
  std::sort(expected.begin(), expected.end());

  EXPECT_EQ(VorellIcons::names(), expected);
  // The fixed total catches an icon that is dropped from the set and the table together, which the
  // comparison above would accept.
  EXPECT_EQ(expected.size(), 96u);
}

TEST(VorellIcons, EveryIconHasItsLayersInOrder) {
  for (const auto& row : paintTable) {
    const IconArt* art = VorellIcons::named(row.name);
    // Ends the test at a missing icon, because the next line dereferences the pointer.
    ASSERT_NE(art, nullptr) << row.name;
    EXPECT_EQ(describe(*art), row.paints) << row.name;
  }
}

TEST(VorellIcons, EveryLayerParsesStaysNearTheCanvasAndPaints) {
  for (const auto& name : VorellIcons::names()) {
    const IconArt* art = VorellIcons::named(name);
    for (const auto& layer : art->layers) {
      const auto steps = parseIconPath(layer.path);
      ASSERT_TRUE(steps.has_value()) << name << ": " << layer.path;
      for (const auto& step : *steps) {
        // The icons are drawn on a canvas of 24 by 24 units; the limits allow the end point of a
        // step to pass its edge by half a unit.
        EXPECT_TRUE(step.to.x >= -0.5 && step.to.x <= 24.5 && step.to.y >= -0.5 && step.to.y <= 24.5)
            << name << " reaches " << step.to.x << ", " << step.to.y;
      }
    }
    // Integer arithmetic makes the limit 289 / 12 = 24, so an icon needs at least 25 touched
    // pixels at size 17. A path that parses but leaves next to nothing visible fails here.
    EXPECT_GT(opaquePixels(render(*art, 17)), 17 * 17 / 12) << name;
  }
}

TEST(VorellIcons, LookupIsExact) {
  const IconArt* capture = VorellIcons::named("vorell.capture");

  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->layers.size(), 3u);
  // The stored path is compared as text with what the helper builds, so a change in the helper's
  // number format matters as much as a change of shape.
  EXPECT_EQ(capture->layers[0].path, roundedRectIconPath(2, 4, 20, 16, 3.6));
  // A missing prefix, a different case, a trailing space and an empty name all give null; nothing
  // is trimmed or guessed.
  EXPECT_EQ(VorellIcons::named("capture"), nullptr);
  EXPECT_EQ(VorellIcons::named("Vorell.capture"), nullptr);
  EXPECT_EQ(VorellIcons::named("vorell.capture "), nullptr);
  EXPECT_EQ(VorellIcons::named(""), nullptr);
}

TEST(VorellIcons, HiddenBarIsTheBarStruckThrough) {
  const auto& bar = VorellIcons::named("vorell.bar")->layers;
  const auto& hidden = VorellIcons::named("vorell.bar.hidden")->layers;

  // Has to come first: std::equal with three iterators reads as many layers from `hidden` as `bar`
  // has, and the lines below index the two extra ones. The bar has three layers, so those are 3
  // and 4.
  ASSERT_EQ(hidden.size(), bar.size() + 2);
  EXPECT_TRUE(std::equal(bar.begin(), bar.end(), hidden.begin()));
  // Both extra layers follow the same line, and the cut comes before the stroke; the other way
  // round it would cut into the stroke just drawn. At 4.2 against 1.8 the cut is wider by 1.2 on
  // each side.
  EXPECT_EQ(hidden[3], (IconArt::Layer{"M5 20 L19 4", IconArt::CutLine{4.2}}));
  EXPECT_EQ(hidden[4], (IconArt::Layer{"M5 20 L19 4", IconArt::Stroke{1.8, 1}}));
}

TEST(VorellIcons, OffVariantsAddTheStrikeThroughToTheirPlainIcon) {
  for (const auto& [plain, off] :
       {std::pair{"vorell.mic", "vorell.mic.off"}, std::pair{"vorell.sound", "vorell.sound.off"},
        std::pair{"vorell.pointer", "vorell.pointer.off"}}) {
    const auto& plainLayers = VorellIcons::named(plain)->layers;
    const auto& offLayers = VorellIcons::named(off)->layers;
    // Two extra layers are the strike-through's cut and stroke. The rest must equal the plain icon
    // layer by layer, so a change to a plain icon has to reach its off variant as well.
    ASSERT_EQ(offLayers.size(), plainLayers.size() + 2) << off;
    EXPECT_TRUE(std::equal(plainLayers.begin(), plainLayers.end(), offLayers.begin())) << off;
  }
}

TEST(VorellIcons, TellingEntriesKeepTheirPaths) {
  const auto& micOff = VorellIcons::named("vorell.mic.off")->layers;
  EXPECT_EQ(micOff[0].path, roundedRectIconPath(8.7, 2.4, 6.6, 11.8, 3.3));
  // The strike-through is not one shared line: here it runs from 4, 20.4 to 20, 4, while the
  // hidden bar uses 5, 20 to 19, 4.
  EXPECT_EQ(micOff[2].path, "M4 20.4 L20 4");
  const auto& step = VorellIcons::named("vorell.tool.step")->layers;
  EXPECT_EQ(step[2].path, circleIconPath(15.4, 15.6, 6.6));
  EXPECT_EQ(step[4].path, "M13.7 13.5 L15.9 12.2 V19.1");
  const auto& sound = VorellIcons::named("vorell.sound")->layers;
  // Both sound waves sit in one layer: two arcs around the same centre with radii 4.4 and 8.2,
  // joined by a space into a single path and painted by one stroke.
  EXPECT_EQ(sound[1].path,
            arcIconPath(12.6, 12, 4.4, -45, 45, false) + " " + arcIconPath(12.6, 12, 8.2, -45, 45, false));
  EXPECT_EQ(VorellIcons::named("vorell.cancel")->layers[0].path, "M6.2 6.2 L17.8 17.8 M17.8 6.2 L6.2 17.8");
  const auto& settings = VorellIcons::named("vorell.settings")->layers;
  EXPECT_EQ(settings[0].path, gearIconPath(8, 12, 12, 9.6, 7.1));
  EXPECT_EQ(settings[2].path, circleIconPath(12, 12, 2.9));
}

TEST(VorellIcons, GearStartsWithTheFirstToothUp) {
  const auto steps = parseIconPath(gearIconPath(8, 12, 12, 9.6, 7.1));

  ASSERT_TRUE(steps.has_value());
  // Eight teeth with four points each make 32 steps, the first of them a move, and the closing
  // step makes 33.
  EXPECT_EQ(steps->size(), 33u);
  // The point lies 1.44 left of the centre and 6.952 above it, y growing downwards. That is a
  // distance of about 7.1, the smaller radius, so the outline starts at the left foot of the top
  // tooth.
  EXPECT_EQ(steps->front(), IconPath::Step::move({10.56, 5.048}));
  EXPECT_EQ(steps->back().kind, IconPath::Step::Kind::close);
  // Without teeth there are no points and only the closing command is left.
  EXPECT_EQ(gearIconPath(0, 12, 12, 9.6, 7.1), "Z");
}

TEST(VorellIcons, MarkIsBothScissorHalves) {
  const auto& mark = VorellIcons::named("vorell.mark")->layers;

  ASSERT_EQ(mark.size(), 6u);
  // Layers 0 to 2 are one half and 3 to 5 the other, each with its stroke in the middle. The
  // strokes mirror each other about x = 12: 12 - 9.864 and 14.136 - 12 are both 2.136.
  EXPECT_EQ(mark[1].path, "M12 13.68 L9.864 16.292");
  EXPECT_EQ(mark[4].path, "M12 13.68 L14.136 16.292");
}

TEST(VorellIcons, FirstLookupsFromSeveralThreadsAgree) {
  // Sized before the threads start, so the vector never moves its elements while they run. Each
  // thread writes only its own slot, which needs no lock.
  std::vector<const IconArt*> found(8, nullptr);
  std::vector<std::thread> threads;

  for (size_t index = 0; index < found.size(); ++index) {
    // `index` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&found, index] { found[index] = VorellIcons::named("vorell.refresh"); });
  }
  // The results may be read only after all threads have been joined; a std::thread destroyed while
  // still joinable would also end the program.
  for (auto& thread : threads) thread.join();

  // Compares addresses, not contents: all threads must be handed the same icon object, not equal
  // copies.
  for (const IconArt* art : found) EXPECT_EQ(art, found.front());
  EXPECT_NE(found.front(), nullptr);
}

// Writes every icon at 17 and 48 points, light and dark, into the build folder
// for review by eye.
TEST(VorellIcons, WritesAContactSheet) {
  const auto names = VorellIcons::names();
  const int columns = 8;
  const int cellWidth = 150;
  const int cellHeight = 100;
  // Rounds up so that a last, partly filled row gets its space: 96 icons in 8 columns give (96 +
  // 7) / 8 = 12 rows.
  const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
  sheet.fill(QColor(245, 245, 247));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  // A size in pixels keeps the labels the same height whatever resolution the image reports.
  font.setPixelSize(10);
  painter.setFont(font);

  for (size_t index = 0; index < names.size(); ++index) {
    // Fills the sheet row by row: icon 10 goes to column 2 of row 1, with its corner at 300, 100.
    // The offsets used below count from that corner and are repeated in the measuring loop at the
    // end, so the two must change together.
    const int left = static_cast<int>(index % columns) * cellWidth;
    const int top = static_cast<int>(index / columns) * cellHeight;
    const IconArt& art = *VorellIcons::named(names[index]);
    // The dark ground has to be painted before the white icon that lies on it. It leaves a border
    // of 9 pixels all round: 87 - 78 across and 15 - 6 down.
    painter.fillRect(QRectF(left + 78, top + 6, 66, 66), QColor(30, 30, 34));
    paintIconArt(&painter, art, QColor(Qt::black), std::nullopt, QRectF(left + 6, top + 6, 48, 48));
    paintIconArt(&painter, art, QColor(Qt::black), std::nullopt, QRectF(left + 58, top + 6, 17, 17));
    paintIconArt(&painter, art, QColor(0, 136, 255), std::nullopt, QRectF(left + 58, top + 30, 17, 17));
    paintIconArt(&painter, art, QColor(Qt::white), std::nullopt, QRectF(left + 87, top + 15, 48, 48));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left + 2, top + 76, cellWidth - 4, 20), Qt::AlignLeft,
                     QString::fromStdString(names[index]));
  }
  // Finishes the painting before the image is saved, while the painter would otherwise stay active
  // on it until the end of the test.
  painter.end();
  const QString path =
      VorellTest::reviewFolder(QStringLiteral("icon-review")).filePath(QStringLiteral("icon-contact-sheet.png"));

  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
  // Every icon shows in each of its four drawings: ink in the large and small black ones on the
  // light ground, and white on the dark square.
  const QImage saved(path);
  // The picture is read back from disk, so the counts below hold for the file itself. An image
  // that failed to load has size 0 by 0 and stops the test here, before pixels are read.
  ASSERT_EQ(saved.size(), sheet.size());
  const auto inkedPixels = [&saved](QRect box, auto isInk) {
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the box, hence <=: a box of
    // height 48 from 6 ends at 53.
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) count += isInk(QColor(saved.pixel(x, y))) ? 1 : 0;
    return count;
  };
  // The light ground has a lightness of 246 and the dark square 32, so neither passes the test
  // meant for the ink drawn on it.
  const auto dark = [](QColor color) { return color.lightness() < 128; };
  const auto light = [](QColor color) { return color.lightness() > 160; };
  for (size_t index = 0; index < names.size(); ++index) {
    const int left = static_cast<int>(index % columns) * cellWidth;
    const int top = static_cast<int>(index / columns) * cellHeight;
    EXPECT_GT(inkedPixels(QRect(left + 6, top + 6, 48, 48), dark), 20) << names[index];
    // The box ends at top + 22, above the blue drawing that starts at top + 30, so only the small
    // black icon is counted.
    EXPECT_GT(inkedPixels(QRect(left + 58, top + 6, 17, 17), dark), 3) << names[index];
    EXPECT_GT(inkedPixels(QRect(left + 87, top + 15, 48, 48), light), 20) << names[index];
  }
}

}  // namespace
