/*
 * Checks a row of preset colour swatches with one more swatch that opens a palette. A pick is
 * reported through onChoose, and a palette colour outside the presets also goes to the front of
 * the recent colours in the settings. A pick does not mark a swatch by itself: the owner calls
 * choose() for that, and the tests keep the two directions apart. The last test paints the row and
 * its palette to image files, checking swatch edges on the way.
 */
#include "VorellApp/Interface/ColorRow.h"

#include "tests/Support/CaseName.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/PalettePanel.h"
#include "VorellApp/Interface/PaletteSwatch.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/SoftBackdrop.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Marks/ColorPalette.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// The result is dereferenced unchecked, so only codes that parse may be passed. The short form
// works too: #F0A gives the same colour as #FF00AA.
RGBAColor code(const char* text) {
  return *ColorPalette::colorFromHex(text);
}

std::vector<RGBAColor> codes(std::initializer_list<const char*> texts) {
  std::vector<RGBAColor> colors;
  for (const char* text : texts) colors.push_back(code(text));
  return colors;
}

class ColorRowFixture : public ::testing::Test {
protected:
  VorellTest::TemporaryFolder folder;
  // Built from the folder above it, so the order of the two members matters. Each test starts with
  // settings of its own and no recent colours.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
};

struct RememberCase {
  const char* name;
  std::vector<RGBAColor> before;
  RGBAColor picked;
  std::vector<RGBAColor> after;
};

class ColorRowRememberTest : public ColorRowFixture, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(ColorRowRememberTest, APaletteColourGoesFirstInTheColoursUsedLately) {
  const RememberCase& row = GetParam();
  settings.setRecentColors(row.before);
  ColorRow colorRow(settings, true);
  std::vector<RGBAColor> reported;
  colorRow.onChoose = [&reported](const RGBAColor& color) { reported.push_back(color); };

  // Called directly, as the palette would on a pick, so no popover has to be open.
  colorRow.paletteChose(row.picked);

  EXPECT_EQ(settings.recentColors(), row.after);
  // Holds for the preset row as well: a colour that is not remembered is still reported, exactly
  // once.
  EXPECT_EQ(reported, std::vector<RGBAColor>{row.picked});
}

// A new colour on a full list pushes out the last one: #999999 goes in front of eight colours and
// #888888 drops off. Picking #888888 from that same list only moves it to the front, so all eight
// stay.
INSTANTIATE_TEST_SUITE_P(
    Rule, ColorRowRememberTest,
    ::testing::Values(
        RememberCase{"newColourIntoNone", {}, code("#1E88E5"), codes({"#1E88E5"})},
        RememberCase{"newColourFirst", codes({"#111111", "#222222"}), code("#E53935"),
                     codes({"#E53935", "#111111", "#222222"})},
        RememberCase{"alreadyFirstStays", codes({"#111111", "#222222"}), code("#111111"),
                     codes({"#111111", "#222222"})},
        RememberCase{"fromTheMiddleToTheFront", codes({"#111111", "#222222", "#333333"}), code("#222222"),
                     codes({"#222222", "#111111", "#333333"})},
        RememberCase{"fullListDropsTheOldest",
                     codes({"#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777", "#888888"}),
                     code("#999999"),
                     codes({"#999999", "#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777"})},
        RememberCase{"fullListWithTheColourKeepsEight",
                     codes({"#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777", "#888888"}),
                     code("#888888"),
                     codes({"#888888", "#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777"})},
        RememberCase{"typedCustomCode", codes({"#111111"}), code("#F0A"), codes({"#FF00AA", "#111111"})},
        RememberCase{"whiteFromTheGrid", {}, code("#FFFFFF"), codes({"#FFFFFF"})},
        // A preset colour is always on the row; it is never remembered.
        RememberCase{"presetIsNotRemembered", codes({"#111111"}), MarkColor::red, codes({"#111111"})}),
    VorellTest::CaseName{});

TEST_F(ColorRowFixture, APresetSwatchReportsItsColourAndRemembersNothing) {
  settings.setRecentColors(codes({"#111111"}));
  ColorRow colorRow(settings, true);
  // The row is shown first because the test clicks a real swatch instead of calling a method.
  colorRow.view()->show();
  std::vector<RGBAColor> reported;
  colorRow.onChoose = [&reported](const RGBAColor& color) { reported.push_back(color); };

  // Index 3 is the preset blue, as the choose cases below also have it.
  VorellTest::clickOn(colorRow.swatches()[3]);

  EXPECT_EQ(reported, std::vector<RGBAColor>{MarkColor::blue});
  EXPECT_EQ(settings.recentColors(), codes({"#111111"}));
  // Nothing shows as chosen until the owner says so.
  EXPECT_FALSE(colorRow.swatches()[3]->isChosen());
}

TEST_F(ColorRowFixture, TheRowHoldsThePresetsInOrderThenThePaletteSwatch) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);

  ColorRow colorRow(settings, true);

  // Stops on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(colorRow.swatches().size(), ColorPalette::presets.size());
  for (std::size_t index = 0; index < colorRow.swatches().size(); ++index) {
    EXPECT_EQ(colorRow.swatches()[index]->color(), ColorPalette::presets[index]);
    EXPECT_EQ(colorRow.swatches()[index]->size(), QSize(22, 22));
  }
  // White is what the palette swatch shows while no colour has been used lately.
  EXPECT_EQ(colorRow.more()->color(), MarkColor::white);
  EXPECT_EQ(colorRow.more()->size(), QSize(22, 22));
  EXPECT_EQ(colorRow.more()->toolTip(),
            QStringLiteral("More colors: the palette, the ones used lately, and a color by its code"));
  EXPECT_EQ(colorRow.view()->height(), 32);
}

// The palette swatch has two separate expectations: it can show a recent colour without being the
// chosen one.
struct ChooseCase {
  const char* name;
  std::vector<RGBAColor> recent;
  RGBAColor color;
  bool enabled;
  std::optional<std::size_t> chosenPreset;
  RGBAColor moreColor;
  bool moreChosen;
};

class ColorRowChooseTest : public ColorRowFixture, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ColorRowChooseTest, ShowsThePresetOrTheCustomColourAsChosen) {
  const ChooseCase& row = GetParam();
  settings.setRecentColors(row.recent);
  ColorRow colorRow(settings, true);

  colorRow.choose(row.color, row.enabled);

  for (std::size_t index = 0; index < colorRow.swatches().size(); ++index) {
    // An empty optional equals no index, so a row with nullopt expects every preset to be
    // unchosen.
    EXPECT_EQ(colorRow.swatches()[index]->isChosen(), row.chosenPreset == index) << index;
    EXPECT_EQ(colorRow.swatches()[index]->isEnabled(), row.enabled) << index;
  }
  EXPECT_EQ(colorRow.more()->color(), row.moreColor);
  EXPECT_EQ(colorRow.more()->isChosen(), row.moreChosen);
  EXPECT_EQ(colorRow.more()->isEnabled(), row.enabled);
}

// With #1E88E5 used lately and the preset blue chosen, the palette swatch shows #1E88E5 but stays
// unmarked. With #111111 used lately and #1E88E5 chosen, the chosen colour wins over the recent
// one and the swatch is marked. A disabled row still marks its preset, here green at index 2.
INSTANTIATE_TEST_SUITE_P(
    Colours, ColorRowChooseTest,
    ::testing::Values(ChooseCase{"presetBlue", codes({"#1E88E5"}), MarkColor::blue, true, 3, code("#1E88E5"), false},
                      ChooseCase{"presetWithNothingUsedLately", {}, MarkColor::red, true, 0, MarkColor::white, false},
                      // The grid's blue is not the preset blue.
                      ChooseCase{"gridBlueIsCustom", codes({"#111111"}), code("#1E88E5"), true, std::nullopt,
                                 code("#1E88E5"), true},
                      ChooseCase{"whiteIsCustom", {}, MarkColor::white, true, std::nullopt, MarkColor::white, true},
                      ChooseCase{"disabledRow", {}, MarkColor::green, false, 2, MarkColor::white, false}),
    VorellTest::CaseName{});

TEST_F(ColorRowFixture, ThePaletteOpensWithTheCustomColourAndClosesOnAPick) {
  settings.setRecentColors(codes({"#111111"}));
  ColorRow colorRow(settings, true);
  QWidget window;
  auto* strip = colorRow.view();
  strip->setParent(&window);
  window.resize(300, 60);
  window.show();
  // The chosen colour is also the only recent one, so the palette has exactly one recent swatch
  // and it should be marked.
  colorRow.choose(code("#111111"), true);
  std::vector<QWidget*> shownWindows;
  colorRow.onPaletteShown = [&shownWindows](QWidget* shown) { shownWindows.push_back(shown); };
  std::vector<RGBAColor> reported;
  colorRow.onChoose = [&reported](const RGBAColor& color) { reported.push_back(color); };

  VorellTest::clickOn(colorRow.more());
  ASSERT_NE(colorRow.popover(), nullptr);
  auto* panel = qobject_cast<PalettePanel*>(colorRow.popover()->contentView());
  ASSERT_NE(panel, nullptr);
  const auto recentSwatches = panel->findChildren<ColorSwatch*>(QStringLiteral("recentSwatch"));
  ASSERT_EQ(recentSwatches.size(), 1);
  // Read before the next click, since that pick closes the popover these swatches belong to.
  const bool customMarked = recentSwatches[0]->isChosen();
  // Grid swatch 5 is #1E88E5, which is not a preset, so it must also land in front of #111111 in
  // the recent colours.
  VorellTest::clickOn(panel->findChildren<ColorSwatch*>(QStringLiteral("gridSwatch"))[5]);
  // Gives the event loop a moment to finish closing the popover before it is checked for null.
  VorellTest::runEventsFor(20);

  EXPECT_TRUE(customMarked);
  EXPECT_EQ(shownWindows.size(), 1u);
  EXPECT_EQ(reported, std::vector<RGBAColor>{code("#1E88E5")});
  EXPECT_EQ(settings.recentColors(), codes({"#1E88E5", "#111111"}));
  EXPECT_EQ(colorRow.popover(), nullptr);
}

// The row enabled with a custom colour, enabled with a preset, disabled, and its palette
// popover open with colours used lately and a typed code, on the soft backdrop.
QImage colorRowPicture(SettingsStore& settings, bool dark) {
  // Set before any widget is made, so all of them are built and painted under the same appearance.
  setDesktopAppearance(DesktopAppearance{dark, false});
  settings.setRecentColors(codes({"#FF6A00", "#1E88E5", "#8E24AA"}));
  const QSize size(560, 420);
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  SoftBackdrop backdrop;
  backdrop.resize(size);
  // One painter serves the whole picture, so the order of the render calls is the order of the
  // layers: backdrop, row window, then popover.
  backdrop.render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);

  QWidget window;
  // Keeps the window from filling its own background, which would cover the backdrop already
  // painted.
  window.setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(30, 30, 30, 30);
  column->setSpacing(16);
  ColorRow custom(settings, true);
  ColorRow preset(settings, true);
  ColorRow disabled(settings, false);
  custom.choose(code("#FF6A00"), true);
  preset.choose(MarkColor::blue, true);
  disabled.choose(MarkColor::blue, false);
  for (ColorRow* row : {&custom, &preset, &disabled}) column->addWidget(row->view(), 0, Qt::AlignLeft);
  column->addStretch();
  window.resize(260, 200);
  window.show();
  window.render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
  {
    // Every swatch keeps a visible edge on the strip: black on dark glass, yellow on light.
    const QImage drawn = picture.copy();
    const ColorSwatch* swatch = custom.swatches().at(dark ? 4 : 1);
    // The window was rendered at the picture's origin, so a position in the window is also a
    // position in the picture.
    const QPoint origin = swatch->mapTo(&window, QPoint(0, 0));
    // The swatch is 22 by 22, so x 3 lies near its left edge and 11, 11 at its middle, both on the
    // same row of pixels.
    const int edge = drawn.pixelColor(origin + QPoint(3, 11)).lightness();
    const int middle = drawn.pixelColor(origin + QPoint(11, 11)).lightness();
    if (dark) {
      // On dark glass the edge must be lighter than the black middle; on light glass the test
      // turns round and the edge must be darker than the yellow one.
      EXPECT_GE(edge - middle, 40) << "the black swatch's edge";
    } else {
      EXPECT_GE(middle - edge, 30) << "the yellow swatch's edge";
    }
  }

  custom.openPalette();
  Popover* popover = custom.popover();
  EXPECT_NE(popover, nullptr);
  // An ASSERT cannot be used in a function that returns a value, so the null case is skipped by
  // hand and the picture is still returned.
  if (popover) {
    auto* panel = qobject_cast<PalettePanel*>(popover->contentView());
    QLineEdit* field = panel->codeField()->field();
    // Each character is sent as a key press of its own, so the code field gets it the way typing
    // would bring it.
    for (QChar character : QStringLiteral("#f0a")) VorellTest::pressKey(field, Qt::Key_unknown, QString(character));
    // The popover is rendered separately from the row window, at x 260, just past that window's
    // width of 260, so the two do not overlap.
    popover->render(&painter, QPoint(260, 20), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    popover->close();
  }
  // Painting has to end before the image is handed out, as the painter still refers to it.
  painter.end();
  return picture;
}

TEST_F(ColorRowFixture, WritesPicturesOfTheRowAndItsPaletteForReviewByEye) {
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  // This and the appearance set for each picture outlast the widgets, so both are put back after
  // the loop for the tests that follow.
  setTranslucentWindowsOverride(true);
  const QDir review = VorellTest::reviewFolder(QStringLiteral("interface-kit-review"));

  for (bool dark : {false, true}) {
    const QImage picture = colorRowPicture(settings, dark);
    const QString name = dark ? QStringLiteral("color-row-dark.png") : QStringLiteral("color-row-light.png");

    ASSERT_TRUE(picture.save(review.filePath(name))) << review.filePath(name).toStdString();
  }
  setDesktopAppearance(DesktopAppearance{});
  setTranslucentWindowsOverride(std::nullopt);
}

}  // namespace
