#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QFont>

#include <string>
#include <vector>

namespace Vorell {

// Every colour the interface paints; each accessor builds its colour once.

// Palette hues.
const NamedColor& paletteBlue();
const NamedColor& paletteRed();
const NamedColor& paletteGreen();
const NamedColor& paletteOrange();
const NamedColor& paletteYellow();
const NamedColor& palettePurple();
const NamedColor& palettePink();
const NamedColor& paletteCyan();
const NamedColor& paletteIndigo();
const NamedColor& paletteBrown();
const NamedColor& paletteMint();
const NamedColor& paletteGray();
const NamedColor& paletteSlate();
const NamedColor& plainWhite();

// Roles: the same objects as the hues they name.
const NamedColor& accentColor();
const NamedColor& failureColor();
const NamedColor& successColor();
const NamedColor& warningColor();
const NamedColor& onColorForeground();
const NamedColor& pictureKindColor();
const NamedColor& videoKindColor();

// Text.
const NamedColor& primaryTextColor();
const NamedColor& secondaryTextColor();
const NamedColor& tertiaryTextColor();
const NamedColor& faintTextColor();
const NamedColor& primaryTextOnGlassColor();
const NamedColor& secondaryTextOnGlassColor();
const NamedColor& faintTextOnGlassColor();
const NamedColor& solidTextColor();

// Lines and selection.
const NamedColor& hairlineColor();
const NamedColor& selectionColor();
const NamedColor& dividerColor();

// Fills, edges and shadows of the kit's surfaces.
const NamedColor& glassFillColor();
const NamedColor& editorStripFillColor();
const NamedColor& hintFillColor();
const NamedColor& keyCapFillColor();
const NamedColor& keyCapEdgeColor();
const NamedColor& softFillColor();
const NamedColor& glassShadowColor();
const NamedColor& glassSheenColor();
const NamedColor& glassRimTopColor();
const NamedColor& glassRimBottomColor();
const NamedColor& sheetFillColor();
const NamedColor& sheetSheenColor();
const NamedColor& sheetEdgeColor();
const NamedColor& backdropColor();
const NamedColor& captionTextColor();
const NamedColor& captionDetailColor();
const NamedColor& captionShadowColor();
const NamedColor& pictureFrameEdgeColor();
// The well of a capture tile, the same in every look.
const NamedColor& tileFillColor();

// Particular views.
const NamedColor& captureOutlineColor();
const NamedColor& cropShadeColor();
const NamedColor& cropLineColor();
const NamedColor& timelineShadeColor();
const NamedColor& timelineDimColor();
const NamedColor& timelineHandleColor();
const NamedColor& timelineGripColor();
const NamedColor& iconShadowColor();

// Welcome film inks.
const NamedColor& welcomePaperColor();
const NamedColor& welcomeGroundColor();
const NamedColor& welcomeRuleColor();
const NamedColor& welcomeWordsColor();
const NamedColor& welcomeHeadingColor();
const NamedColor& welcomeShadowColor();
const NamedColor& welcomeDeepShadowColor();
const NamedColor& welcomeDimColor();
const NamedColor& welcomeCardColor();

// Hue lists.
const std::vector<const NamedColor*>& glintHues();
const std::vector<NamedColor>& glintHuesSoft();
const std::vector<const NamedColor*>& backdropHuesLight();
const std::vector<const NamedColor*>& backdropHuesDark();

// Colour themes of the application icon; the first one's colours are the default.
struct IconTheme {
  std::string name;
  std::vector<QColor> colors;
};
const std::vector<IconTheme>& iconThemes();
const std::vector<QColor>& iconColors();

// Fixed colours of the disk-image background maker.
const std::vector<QColor>& artworkColors();

inline constexpr QFont::Weight buttonTitleWeight = QFont::Medium;
inline constexpr QFont::Weight buttonTitleStrongWeight = QFont::DemiBold;
inline constexpr QFont::Weight captionWeight = QFont::Medium;
inline constexpr QFont::Weight captionStrongWeight = QFont::DemiBold;

// The concrete colour in the standard dark or light appearance; the desktop's
// increased contrast still applies.
QColor resolvedColor(const NamedColor& color, bool dark);
// Positions 0…10; anything else gives the first hue.
const NamedColor& paletteColorAt(int index);
// The glass variant of the three shared text colours (by identity); any other colour itself.
const NamedColor& textColorOnGlass(const NamedColor& color);

// Names other windows use for the same colours.
inline const NamedColor& popoverPrimaryTextColor() {
  return primaryTextOnGlassColor();
}
inline const NamedColor& popoverSecondaryTextColor() {
  return secondaryTextOnGlassColor();
}
inline const NamedColor& popoverFaintTextColor() {
  return faintTextOnGlassColor();
}
inline const NamedColor& popoverTextColor(const NamedColor& color) {
  return textColorOnGlass(color);
}
inline const std::vector<const NamedColor*>& sheetGradientColors() {
  return backdropHuesLight();
}
inline const NamedColor& sheetWashColor() {
  return sheetFillColor();
}
inline const NamedColor& sheetHighlightColor() {
  return sheetSheenColor();
}
inline const NamedColor& sheetOutlineColor() {
  return sheetEdgeColor();
}
inline const NamedColor& floatingCaptionColor() {
  return captionTextColor();
}
inline const NamedColor& floatingKeysColor() {
  return captionDetailColor();
}
inline const NamedColor& floatingHaloColor() {
  return captionShadowColor();
}
inline QColor colorInAppearance(const NamedColor& color, bool dark) {
  return resolvedColor(color, dark);
}

}  // namespace Vorell
