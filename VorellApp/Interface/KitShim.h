/*
 * Keeps one light-or-dark setting and resolves a table of named colours against it.
 * setDesktopAppearance changes the setting, and NamedColor::current reads it at each call, so a
 * colour asked for after a change follows it while a QColor copied earlier does not. Role colours
 * such as failureColor are references to palette entries and change with them. The icon functions
 * and registerOwnPanel draw and record nothing, and the title bar setting falls back to its
 * default.
 */
#pragma once
// TEMPORARY stand-ins for the colours, icons, log and interface font that other
// branches are bringing; removed once they are on main.

#include "Phrases/InterfaceFont.h"
#include "Phrases/PhraseChooser.h"
#include "Settings/InterfaceLanguage.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <QWindow>

#include <array>
#include <memory>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

enum class StandardAppearance { light, dark, lightHighContrast, darkHighContrast };
struct DesktopAppearance {
  bool dark = false;
  bool increasedContrast = false;
};
// The one place the setting lives: a static inside an inline function is a single object for all
// files that include this header. The reference is writable, which is how setDesktopAppearance
// replaces the value.
inline DesktopAppearance& shimAppearance() {
  static DesktopAppearance appearance;
  return appearance;
}
inline DesktopAppearance desktopAppearance() { return shimAppearance(); }
inline void setDesktopAppearance(DesktopAppearance appearance) { shimAppearance() = appearance; }
inline StandardAppearance currentAppearance() {
  return shimAppearance().dark ? StandardAppearance::dark : StandardAppearance::light;
}

// A colour with two variants, light at index 0 and dark at index 1. The high-contrast appearances
// share the variant of their plain counterpart.
class NamedColor {
public:
  NamedColor(QColor light, QColor dark) : variants_{light, dark} {}
  explicit NamedColor(QColor every) : variants_{every, every} {}
  // An empty appearance equals neither dark value and so gives the light variant. The result
  // refers into this object: copy it before a temporary, such as the one withAlpha returns, goes
  // away.
  const QColor& in(std::optional<StandardAppearance> appearance) const {
    return appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast ? variants_[1]
                                                                                                        : variants_[0];
  }
  const QColor& current() const { return in(currentAppearance()); }
  // Replaces the alpha of both variants rather than multiplying it: a colour defined at 0.55 comes
  // back from withAlpha(0.86) at 0.86, not at 0.473.
  NamedColor withAlpha(double alpha) const {
    QColor light = variants_[0], dark = variants_[1];
    light.setAlphaF(static_cast<float>(alpha));
    dark.setAlphaF(static_cast<float>(alpha));
    return NamedColor(light, dark);
  }

private:
  std::array<QColor, 2> variants_;
};

// A grey from 0 (black) to 1 (white). Both arguments are fractions, so alphas known as bytes are
// divided first, as in 216 / 255.0.
inline QColor shimGray(double white, double alpha) { return QColor::fromRgbF(white, white, white, alpha); }
// Defines an accessor whose colour is built on the first call and keeps its address from then on;
// the hue lists below store such addresses. Commas inside an argument are fine as long as they
// stand within its own parentheses.
#define VORELL_SHIM_COLOR(name, light, dark) \
  inline const NamedColor& name() {          \
    static const NamedColor color(light, dark); \
    return color;                            \
  }
VORELL_SHIM_COLOR(paletteBlue, QColor(0, 136, 255), QColor(0, 145, 255))
VORELL_SHIM_COLOR(paletteRed, QColor(255, 56, 60), QColor(255, 66, 69))
VORELL_SHIM_COLOR(paletteGreen, QColor(52, 199, 89), QColor(48, 209, 88))
VORELL_SHIM_COLOR(paletteOrange, QColor(255, 141, 40), QColor(255, 146, 48))
VORELL_SHIM_COLOR(paletteYellow, QColor(255, 204, 0), QColor(255, 214, 0))
VORELL_SHIM_COLOR(palettePurple, QColor(203, 48, 224), QColor(219, 52, 242))
VORELL_SHIM_COLOR(palettePink, QColor(255, 45, 85), QColor(255, 55, 95))
VORELL_SHIM_COLOR(paletteCyan, QColor(0, 195, 208), QColor(0, 210, 224))
VORELL_SHIM_COLOR(paletteIndigo, QColor(97, 85, 245), QColor(109, 124, 255))
VORELL_SHIM_COLOR(primaryTextColor, shimGray(0, 216 / 255.0), shimGray(1, 216 / 255.0))
VORELL_SHIM_COLOR(secondaryTextColor, shimGray(0, 127 / 255.0), shimGray(1, 140 / 255.0))
VORELL_SHIM_COLOR(glassFillColor, shimGray(1, 0.55), shimGray(0.1, 0.5))
VORELL_SHIM_COLOR(hintFillColor, shimGray(1, 0.8), shimGray(0.12, 0.78))
VORELL_SHIM_COLOR(glassShadowColor, shimGray(0, 0.11), shimGray(0, 0.11))
VORELL_SHIM_COLOR(glassSheenColor, shimGray(1, 0.14), shimGray(1, 0.04))
VORELL_SHIM_COLOR(glassRimTopColor, shimGray(1, 0.8), shimGray(1, 0.2))
VORELL_SHIM_COLOR(glassRimBottomColor, shimGray(1, 0.2), shimGray(1, 0.05))
VORELL_SHIM_COLOR(sheetWashColor, shimGray(1, 0.34), shimGray(0.08, 0.42))
VORELL_SHIM_COLOR(sheetHighlightColor, shimGray(1, 0.42), shimGray(1, 0.12))
VORELL_SHIM_COLOR(sheetOutlineColor, shimGray(1, 0.75), shimGray(1, 0.28))
VORELL_SHIM_COLOR(backdropColor, QColor::fromRgbF(236 / 255.0, 236 / 255.0, 236 / 255.0, 0.62),
                  QColor::fromRgbF(0.04, 0.04, 0.08, 0.78))
VORELL_SHIM_COLOR(plainWhite, shimGray(1, 1), shimGray(1, 1))
#undef VORELL_SHIM_COLOR
inline const NamedColor& accentColor() { return paletteBlue(); }
inline const NamedColor& failureColor() { return paletteRed(); }
inline const NamedColor& successColor() { return paletteGreen(); }
inline const NamedColor& warningColor() { return paletteOrange(); }
inline const NamedColor& onColorForeground() { return plainWhite(); }
// Holds pointers to the accessors' static colours, so a caller can resolve each hue for the
// appearance it needs. Nothing here is owned by the list.
inline const std::vector<const NamedColor*>& backdropHuesLight() {
  static const std::vector<const NamedColor*> hues{&paletteYellow(), &paletteOrange(), &palettePink(),
                                                   &palettePurple(), &paletteBlue()};
  return hues;
}
inline const std::vector<const NamedColor*>& backdropHuesDark() {
  static const std::vector<const NamedColor*> hues{&paletteIndigo(), &palettePurple(), &paletteBlue(),
                                                   &paletteCyan()};
  return hues;
}
inline const std::vector<const NamedColor*>& sheetGradientColors() { return backdropHuesLight(); }
// Takes the appearance from the argument and ignores the current setting, for drawing in a fixed
// light or dark look.
inline QColor resolvedColor(const NamedColor& color, bool dark) {
  return color.in(dark ? StandardAppearance::dark : StandardAppearance::light);
}
inline QColor colorInAppearance(const NamedColor& color, bool dark) { return resolvedColor(color, dark); }

struct IconArt {};
namespace VorellIcons {
// Finds no art for any name, so a caller has to cope with null.
inline const IconArt* named(std::string_view) { return nullptr; }
}  // namespace VorellIcons
// Returns false without touching the painter; false tells the caller that nothing was drawn.
inline bool paintIconArt(QPainter*, const IconArt&, const std::optional<QColor>&, const std::optional<QColor>&,
                         const QRectF&, double = 1) {
  return false;
}

enum class TitleBarDoubleClick { zoom, minimize, nothing };
// The match is exact, case included: "Minimize" and "None" have their own results, while
// "minimize", an empty optional and anything else mean zoom.
inline TitleBarDoubleClick titleBarDoubleClickSetting(std::optional<std::string_view> value) {
  if (value == "Minimize") return TitleBarDoubleClick::minimize;
  if (value == "None") return TitleBarDoubleClick::nothing;
  return TitleBarDoubleClick::zoom;
}
inline TitleBarDoubleClick desktopTitleBarDoubleClick() { return titleBarDoubleClickSetting(std::nullopt); }

inline void registerOwnPanel(QWindow*) {}

}  // namespace Vorell
