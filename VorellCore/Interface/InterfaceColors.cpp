/*
 * Defines the interface's colours as lazily built, shared NamedColor objects, along with the hue
 * lists, icon themes and lookups that draw on them. Two macros generate the accessors: one builds
 * a colour from its variants, the other gives an existing colour a second name. Lists and lookups
 * mostly hand out pointers or references to these shared objects, so an object's address serves as
 * its identity. The choice between light, dark and high-contrast variants is left to NamedColor
 * when a colour is resolved.
 */
#include "VorellCore/Interface/InterfaceColors.h"

namespace Vorell {

namespace {

// Takes channels and alpha as fractions from 0 to 1, unlike dynamicColor(), which takes channels
// from 0 to 255 and is always opaque. Mixing up the two scales would put values out of range here.
QColor rgba(double red, double green, double blue, double alpha) {
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                          static_cast<float>(alpha));
}
QColor black(double alpha) {
  return rgba(0, 0, 0, alpha);
}
QColor white(double alpha) {
  return rgba(1, 1, 1, alpha);
}
// Equal channels keep the grey neutral: gray(0.5, 0.18) is the middle level at 18 percent opacity,
// so it tints light and dark surfaces alike.
QColor gray(double level, double alpha) {
  return rgba(level, level, level, alpha);
}

}  // namespace

// Each accessor keeps its colour in a function-local static, built once even
// when first reached from several threads.
#define VORELL_NAMED_COLOR(name, ...)           \
  const NamedColor& name() {                    \
    static const NamedColor color{__VA_ARGS__}; \
    return color;                               \
  }
// Forwards to the original accessor instead of building a copy, so both names yield one object at
// one address. A change to the original's variants therefore reaches each role defined through it,
// and comparisons by address treat the two names as the same colour.
#define VORELL_SAME_COLOR(name, original) \
  const NamedColor& name() {              \
    return original();                    \
  }

// The number of arguments picks the NamedColor constructor. Four are light, dark, light high
// contrast and dark high contrast, in that order; two are light and dark, used again under high
// contrast; one serves all four appearances.
VORELL_NAMED_COLOR(paletteBlue, dynamicColor(0, 136, 255), dynamicColor(0, 145, 255), dynamicColor(30, 110, 244),
                   dynamicColor(92, 184, 255))
VORELL_NAMED_COLOR(paletteRed, dynamicColor(255, 56, 60), dynamicColor(255, 66, 69), dynamicColor(233, 21, 45),
                   dynamicColor(255, 97, 101))
VORELL_NAMED_COLOR(paletteGreen, dynamicColor(52, 199, 89), dynamicColor(48, 209, 88), dynamicColor(0, 137, 50),
                   dynamicColor(74, 217, 104))
VORELL_NAMED_COLOR(paletteOrange, dynamicColor(255, 141, 40), dynamicColor(255, 146, 48), dynamicColor(197, 83, 0),
                   dynamicColor(255, 160, 86))
VORELL_NAMED_COLOR(paletteYellow, dynamicColor(255, 204, 0), dynamicColor(255, 214, 0), dynamicColor(161, 106, 0),
                   dynamicColor(254, 223, 67))
VORELL_NAMED_COLOR(palettePurple, dynamicColor(203, 48, 224), dynamicColor(219, 52, 242), dynamicColor(176, 47, 194),
                   dynamicColor(234, 141, 255))
VORELL_NAMED_COLOR(palettePink, dynamicColor(255, 45, 85), dynamicColor(255, 55, 95), dynamicColor(231, 18, 77),
                   dynamicColor(255, 138, 196))
VORELL_NAMED_COLOR(paletteCyan, dynamicColor(0, 195, 208), dynamicColor(0, 210, 224), dynamicColor(0, 129, 152),
                   dynamicColor(59, 221, 236))
VORELL_NAMED_COLOR(paletteIndigo, dynamicColor(97, 85, 245), dynamicColor(109, 124, 255), dynamicColor(86, 74, 222),
                   dynamicColor(167, 170, 255))
VORELL_NAMED_COLOR(paletteBrown, dynamicColor(172, 127, 94), dynamicColor(183, 138, 102), dynamicColor(149, 109, 81),
                   dynamicColor(219, 166, 121))
VORELL_NAMED_COLOR(paletteMint, dynamicColor(0, 200, 179), dynamicColor(0, 218, 195), dynamicColor(0, 133, 117),
                   dynamicColor(84, 223, 203))
VORELL_NAMED_COLOR(paletteGray, dynamicColor(142, 142, 147), dynamicColor(152, 152, 157), dynamicColor(105, 105, 110),
                   dynamicColor(152, 152, 157))
VORELL_NAMED_COLOR(paletteSlate, rgba(0.36, 0.42, 0.52, 1), rgba(0.6, 0.67, 0.78, 1))
VORELL_NAMED_COLOR(plainWhite, white(1))

VORELL_SAME_COLOR(accentColor, paletteBlue)
VORELL_SAME_COLOR(failureColor, paletteRed)
VORELL_SAME_COLOR(successColor, paletteGreen)
VORELL_SAME_COLOR(warningColor, paletteOrange)
VORELL_SAME_COLOR(onColorForeground, plainWhite)
VORELL_SAME_COLOR(pictureKindColor, paletteGreen)
VORELL_SAME_COLOR(videoKindColor, palettePurple)

VORELL_NAMED_COLOR(primaryTextColor, black(216 / 255.0), white(216 / 255.0), black(1), white(1))
VORELL_NAMED_COLOR(secondaryTextColor, black(127 / 255.0), white(140 / 255.0), black(193 / 255.0), white(178 / 255.0))
VORELL_NAMED_COLOR(tertiaryTextColor, black(66 / 255.0), white(63 / 255.0), black(142 / 255.0), white(127 / 255.0))
VORELL_NAMED_COLOR(faintTextColor, black(0.25), white(0.26), black(0.5), white(0.5))
VORELL_NAMED_COLOR(primaryTextOnGlassColor, black(0.7), white(0.9), black(1), white(1))
VORELL_NAMED_COLOR(secondaryTextOnGlassColor, black(0.58), white(0.81), black(193 / 255.0), white(0.9))
VORELL_NAMED_COLOR(faintTextOnGlassColor, black(0.24), white(0.36), black(0.5), white(0.5))
VORELL_NAMED_COLOR(solidTextColor, black(1), white(1))

VORELL_NAMED_COLOR(hairlineColor, black(0.1), white(0.12), black(0.2), white(0.2))
VORELL_NAMED_COLOR(selectionColor, dynamicColor(0, 122, 255), dynamicColor(0, 122, 255), dynamicColor(0, 64, 221),
                   dynamicColor(23, 116, 218))
VORELL_NAMED_COLOR(dividerColor, gray(0.5, 0.55))

VORELL_NAMED_COLOR(glassFillColor, white(0.55), gray(0.1, 0.5))
VORELL_NAMED_COLOR(editorStripFillColor, white(0.3), gray(0.1, 0.3))
VORELL_NAMED_COLOR(hintFillColor, white(0.8), gray(0.12, 0.78))
VORELL_NAMED_COLOR(keyCapFillColor, white(0.85), gray(0.3, 0.6))
VORELL_NAMED_COLOR(keyCapEdgeColor, black(0.14), white(0.18))
VORELL_NAMED_COLOR(softFillColor, gray(0.5, 0.18))
VORELL_NAMED_COLOR(glassShadowColor, black(0.11))
VORELL_NAMED_COLOR(glassSheenColor, white(0.14), white(0.04))
VORELL_NAMED_COLOR(glassRimTopColor, white(0.8), white(0.2))
VORELL_NAMED_COLOR(glassRimBottomColor, white(0.2), white(0.05))
VORELL_NAMED_COLOR(sheetFillColor, white(0.34), gray(0.08, 0.42))
VORELL_NAMED_COLOR(sheetSheenColor, white(0.42), white(0.12))
VORELL_NAMED_COLOR(sheetEdgeColor, white(0.75), white(0.28))
VORELL_NAMED_COLOR(backdropColor, gray(236 / 255.0, 0.62), rgba(0.04, 0.04, 0.08, 0.78))
VORELL_NAMED_COLOR(captionTextColor, black(1), white(1))
VORELL_NAMED_COLOR(captionDetailColor, black(0.8), white(0.8))
VORELL_NAMED_COLOR(captionShadowColor, white(1), black(0.9))
VORELL_NAMED_COLOR(tileFillColor, gray(0.5, 0.18))
VORELL_NAMED_COLOR(pictureFrameEdgeColor, black(0.12), white(0.14))

VORELL_NAMED_COLOR(captureOutlineColor, rgba(1, 0.82, 0, 1))
VORELL_NAMED_COLOR(cropShadeColor, black(0.5))
VORELL_SAME_COLOR(cropLineColor, plainWhite)
VORELL_NAMED_COLOR(timelineShadeColor, black(0.45), black(0.55))
VORELL_NAMED_COLOR(timelineDimColor, black(0.3))
VORELL_SAME_COLOR(timelineHandleColor, paletteCyan)
VORELL_SAME_COLOR(timelineGripColor, plainWhite)
VORELL_NAMED_COLOR(iconShadowColor, black(0.3))

VORELL_SAME_COLOR(welcomePaperColor, plainWhite)
VORELL_NAMED_COLOR(welcomeGroundColor, rgba(0.945, 0.949, 0.961, 1))
VORELL_NAMED_COLOR(welcomeRuleColor, rgba(0.86, 0.87, 0.89, 1))
VORELL_NAMED_COLOR(welcomeWordsColor, rgba(0.76, 0.77, 0.8, 1))
VORELL_NAMED_COLOR(welcomeHeadingColor, rgba(0.33, 0.35, 0.4, 1))
VORELL_NAMED_COLOR(welcomeShadowColor, black(0.3))
VORELL_NAMED_COLOR(welcomeDeepShadowColor, black(0.5))
VORELL_NAMED_COLOR(welcomeDimColor, black(0.3))
VORELL_SAME_COLOR(welcomeCardColor, plainWhite)

#undef VORELL_NAMED_COLOR
#undef VORELL_SAME_COLOR

const std::vector<const NamedColor*>& glintHues() {
  // Storing addresses works because each accessor returns a function-local static that is never
  // rebuilt. Those statics are finished before this list is, so they are also destroyed after it.
  static const std::vector<const NamedColor*> hues{&paletteBlue(), &palettePurple(), &plainWhite(), &palettePink(),
                                                   &paletteOrange()};
  return hues;
}

const std::vector<NamedColor>& glintHuesSoft() {
  // The lambda runs once, on first use, and keeps the order of glintHues(). withAlpha() returns
  // new objects, so the shared hues keep their own alpha and these entries do not match them by
  // address.
  static const std::vector<NamedColor> hues = [] {
    std::vector<NamedColor> soft;
    for (const NamedColor* hue : glintHues()) soft.push_back(hue->withAlpha(0.9));
    return soft;
  }();
  return hues;
}

// Holds five hues where the dark list holds four, so code that switches between the two must go by
// each list's size rather than a fixed count.
const std::vector<const NamedColor*>& backdropHuesLight() {
  static const std::vector<const NamedColor*> hues{&paletteYellow(), &paletteOrange(), &palettePink(), &palettePurple(),
                                                   &paletteBlue()};
  return hues;
}

const std::vector<const NamedColor*>& backdropHuesDark() {
  static const std::vector<const NamedColor*> hues{&paletteIndigo(), &palettePurple(), &paletteBlue(), &paletteCyan()};
  return hues;
}

const std::vector<IconTheme>& iconThemes() {
  // The number of colours differs by theme, from two in "night" to four in "sunset", so readers
  // must use the size of `colors`. Order matters too: iconColors() takes the first entry as the
  // default.
  static const std::vector<IconTheme> themes{
      {"sunset",
       {rgba(1, 0.45, 0.14, 1), rgba(0.9, 0.26, 0.52, 1), rgba(0.62, 0.24, 0.82, 1), rgba(0.22, 0.22, 0.9, 1)}},
      {"ocean", {rgba(0.18, 0.8, 0.92, 1), rgba(0.14, 0.48, 0.98, 1), rgba(0.32, 0.24, 0.86, 1)}},
      {"violet", {rgba(0.86, 0.44, 0.96, 1), rgba(0.52, 0.3, 0.94, 1), rgba(0.24, 0.18, 0.76, 1)}},
      {"mint", {rgba(0.3, 0.86, 0.58, 1), rgba(0.08, 0.66, 0.76, 1), rgba(0.12, 0.4, 0.9, 1)}},
      {"night", {rgba(0.3, 0.31, 0.42, 1), rgba(0.11, 0.11, 0.18, 1)}},
  };
  return themes;
}

// Returns a reference into the static theme list, so it stays valid without a copy. front() relies
// on that list never being empty.
const std::vector<QColor>& iconColors() {
  return iconThemes().front().colors;
}

const std::vector<QColor>& artworkColors() {
  static const std::vector<QColor> colors{rgba(0.996, 0.98, 0.969, 1), rgba(0.969, 0.961, 0.988, 1),
                                          rgba(0.957, 0.914, 0.973, 1), rgba(0.8, 0.64, 0.9, 1),
                                          rgba(0.17, 0.17, 0.2, 1)};
  return colors;
}

// Passes plain dark or light, never a high-contrast value, which leaves contrast to the override
// and then the desktop. For primaryTextColor() with `dark` true, that gives white at 216/255, or
// solid white once contrast is raised.
QColor resolvedColor(const NamedColor& color, bool dark) {
  return color.in(dark ? StandardAppearance::dark : StandardAppearance::light);
}

// Index 0 has no case of its own and reaches blue through the default, as do negative numbers and
// anything above 10: 3 gives purple, 11 gives blue. Yellow, gray and plain white have no index.
// Inserting a hue in the middle would change what the later indices mean to callers.
const NamedColor& paletteColorAt(int index) {
  switch (index) {
    case 1:
      return paletteRed();
    case 2:
      return paletteOrange();
    case 3:
      return palettePurple();
    case 4:
      return paletteGreen();
    case 5:
      return paletteCyan();
    case 6:
      return paletteIndigo();
    case 7:
      return palettePink();
    case 8:
      return paletteBrown();
    case 9:
      return paletteMint();
    case 10:
      return paletteSlate();
    default:
      return paletteBlue();
  }
}

// Compares addresses, not colour values, so a copy or a withAlpha() result is not recognised and
// comes back as it is. tertiaryTextColor() has no glass counterpart here and also passes through.
const NamedColor& textColorOnGlass(const NamedColor& color) {
  if (&color == &primaryTextColor()) return primaryTextOnGlassColor();
  if (&color == &secondaryTextColor()) return secondaryTextOnGlassColor();
  if (&color == &faintTextColor()) return faintTextOnGlassColor();
  // This is the caller's own object, so the returned reference lasts only as long as the argument
  // does.
  return color;
}

}  // namespace Vorell
