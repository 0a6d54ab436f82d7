/*
 * Checks how interface colours are picked from four variants held in the order light, dark, light
 * high contrast, dark high contrast, and how roles, palette positions and glass text refer to
 * shared colour objects. The desktop appearance and the contrast override are shared state outside
 * the tests: a test sets them first and then asks a colour for its value, and the fixture clears
 * both around it. Colour values are compared with ==, but roles and substitutions by address,
 * because there the identity of the object is the rule under test.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// Every test starts from a light desktop without increased contrast or override.
class InterfaceColorsTest : public ::testing::Test {
protected:
  // Clearing on both sides keeps state left by another suite out of these tests, and keeps their
  // settings from reaching whatever runs next in the same process.
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    setDesktopAppearance({});
    setHighContrastOverride(std::nullopt);
  }
};

QColor rgb(int red, int green, int blue) {
  return dynamicColor(red, green, blue);
}

struct VariantCase {
  const char* name;
  std::optional<StandardAppearance> appearance;
  bool desktopIncreasedContrast;
  // Empty leaves contrast to the appearance and the desktop; true or false settles it against
  // both.
  std::optional<bool> forced;
  int expectedVariant;  // light, dark, light high contrast, dark high contrast
};

// Joins the resetting fixture with the parameter interface alone, since TestWithParam would bring
// in a second ::testing::Test base.
class ColorVariants : public InterfaceColorsTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(ColorVariants, PickTheVariantOfTheAppearance) {
  const auto& row = GetParam();
  setDesktopAppearance({false, row.desktopIncreasedContrast});
  setHighContrastOverride(row.forced);
  // The result refers into this array, so the array has to outlive it.
  const std::array<QColor, 4> variants{rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0), rgb(4, 0, 0)};

  const QColor& chosen = colorForAppearance(row.appearance, variants);

  // Comparing addresses shows that the element itself came back, not an equal copy.
  EXPECT_EQ(&chosen, &variants[static_cast<size_t>(row.expectedVariant)]);
}

using A = StandardAppearance;
// The expected index is 1 for dark plus 2 for high contrast. Contrast is on when the appearance or
// the desktop asks for it, unless the override decides: darkHighContrast with the override off
// keeps the 1 and loses the 2, giving 1. No appearance counts as light, so with desktop contrast
// it gives 0 + 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorVariants,
    ::testing::Values(VariantCase{"Light", A::light, false, std::nullopt, 0},
                      VariantCase{"Dark", A::dark, false, std::nullopt, 1},
                      VariantCase{"LightHighContrast", A::lightHighContrast, false, std::nullopt, 2},
                      VariantCase{"DarkHighContrast", A::darkHighContrast, false, std::nullopt, 3},
                      VariantCase{"NoMatchIsLight", std::nullopt, false, std::nullopt, 0},
                      VariantCase{"NoMatchWithDesktopContrast", std::nullopt, true, std::nullopt, 2},
                      VariantCase{"DesktopContrastInLight", A::light, true, std::nullopt, 2},
                      VariantCase{"DesktopContrastInDark", A::dark, true, std::nullopt, 3},
                      VariantCase{"OverrideOnBeatsLight", A::light, false, true, 2},
                      VariantCase{"OverrideOffBeatsHighContrastAppearance", A::darkHighContrast, false, false, 1},
                      VariantCase{"OverrideOffBeatsDesktopContrast", A::light, true, false, 0}),
    VorellTest::CaseName{});

TEST_F(InterfaceColorsTest, IncreasedContrastDrawsOpaqueTextAndDeeperBlue) {
  // The first member is dark, the second increased contrast.
  setDesktopAppearance({false, true});

  EXPECT_EQ(primaryTextColor().current(), QColor(0, 0, 0, 255));
  EXPECT_EQ(paletteBlue().current(), rgb(30, 110, 244));
}

TEST_F(InterfaceColorsTest, DarkDesktopDrawsDarkVariants) {
  setDesktopAppearance({true, false});

  EXPECT_EQ(paletteBlue().current(), rgb(0, 145, 255));
  EXPECT_EQ(primaryTextColor().current(), QColor::fromRgbF(1, 1, 1, 216 / 255.0f));
  EXPECT_EQ(glassFillColor().current(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
}

TEST_F(InterfaceColorsTest, VariantTablesKeepTheirSharedValues) {
  // Index 1 is dark and 3 is dark high contrast; grey uses one value for both.
  EXPECT_EQ(paletteGray().variants()[1], rgb(152, 152, 157));
  EXPECT_EQ(paletteGray().variants()[3], rgb(152, 152, 157));
  EXPECT_EQ(selectionColor().variants()[0], selectionColor().variants()[1]);
  EXPECT_EQ(selectionColor().variants()[2], rgb(0, 64, 221));
  // Two values: the light one is also the light high-contrast one.
  EXPECT_EQ(glassFillColor().in(A::lightHighContrast), QColor::fromRgbF(1, 1, 1, 0.55f));
  EXPECT_EQ(paletteSlate().in(A::darkHighContrast), paletteSlate().in(A::dark));
  EXPECT_EQ(captureOutlineColor().in(A::dark), captureOutlineColor().in(A::light));
}

TEST_F(InterfaceColorsTest, ResolvedColorFixesLightOrDarkAndKeepsDesktopContrast) {
  EXPECT_EQ(resolvedColor(paletteRed(), true), rgb(255, 66, 69));
  EXPECT_EQ(resolvedColor(paletteRed(), false), rgb(255, 56, 60));

  // The desktop stays light here, yet true still asks for dark, so the result is the dark
  // high-contrast red: the argument replaces only the light or dark half of the choice.
  setDesktopAppearance({false, true});

  EXPECT_EQ(resolvedColor(paletteRed(), true), rgb(255, 97, 101));
}

TEST_F(InterfaceColorsTest, RolesAreTheSameObjectsAsTheirHues) {
  // A role has no colour of its own, so a change to the hue reaches its roles too.
  EXPECT_EQ(&accentColor(), &paletteBlue());
  EXPECT_EQ(&failureColor(), &paletteRed());
  EXPECT_EQ(&successColor(), &paletteGreen());
  EXPECT_EQ(&warningColor(), &paletteOrange());
  EXPECT_EQ(&onColorForeground(), &plainWhite());
  EXPECT_EQ(&pictureKindColor(), &paletteGreen());
  EXPECT_EQ(&videoKindColor(), &palettePurple());
  EXPECT_EQ(&timelineHandleColor(), &paletteCyan());
}

TEST_F(InterfaceColorsTest, PaletteByPosition) {
  const std::vector<const NamedColor*> expected{&paletteBlue(),  &paletteRed(),  &paletteOrange(), &palettePurple(),
                                                &paletteGreen(), &paletteCyan(), &paletteIndigo(), &palettePink(),
                                                &paletteBrown(), &paletteMint(), &paletteSlate()};
  for (size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(&paletteColorAt(static_cast<int>(index)), expected[index]) << index;
  }
  // The table has eleven entries, 0 to 10. Position 11 gives the first again, and so does -1;
  // counting back from the end would have given slate instead.
  EXPECT_EQ(&paletteColorAt(11), &paletteBlue());
  EXPECT_EQ(&paletteColorAt(-1), &paletteBlue());
}

TEST_F(InterfaceColorsTest, TextOnGlassSwapsOnlyTheSharedTextColours) {
  EXPECT_EQ(&textColorOnGlass(primaryTextColor()), &primaryTextOnGlassColor());
  EXPECT_EQ(&textColorOnGlass(secondaryTextColor()), &secondaryTextOnGlassColor());
  EXPECT_EQ(&textColorOnGlass(faintTextColor()), &faintTextOnGlassColor());
  EXPECT_EQ(&textColorOnGlass(tertiaryTextColor()), &tertiaryTextColor());
  EXPECT_EQ(&textColorOnGlass(paletteBlue()), &paletteBlue());
  // A colour equal in value but not the shared object stays itself.
  const NamedColor copy = primaryTextColor();
  // The lookup goes by address, so a copy misses the swap and is returned as the very object
  // passed in.
  EXPECT_EQ(&textColorOnGlass(copy), &copy);
}

TEST_F(InterfaceColorsTest, HueListsAndThemes) {
  // Asserted rather than expected, because the next line indexes into the list.
  ASSERT_EQ(glintHuesSoft().size(), 5u);
  EXPECT_EQ(glintHuesSoft()[0].in(A::light), QColor::fromRgbF(0, 136 / 255.0f, 1, 0.9f));
  EXPECT_EQ(glintHues()[2], &plainWhite());
  EXPECT_EQ(backdropHuesLight().front(), &paletteYellow());
  EXPECT_EQ(backdropHuesDark().back(), &paletteCyan());
  ASSERT_EQ(iconThemes().size(), 5u);
  EXPECT_EQ(iconThemes()[0].name, "sunset");
  EXPECT_EQ(iconThemes()[4].name, "night");
  EXPECT_EQ(iconThemes()[4].colors.size(), 2u);
  // The icon colours are compared by value with the first theme, while the sheet gradient below
  // has to be the same list object as the light backdrop.
  EXPECT_EQ(iconColors(), iconThemes()[0].colors);
  EXPECT_EQ(artworkColors().size(), 5u);
  EXPECT_EQ(&sheetGradientColors(), &backdropHuesLight());
  EXPECT_EQ(&popoverTextColor(faintTextColor()), &faintTextOnGlassColor());
}

}  // namespace
