/*
 * Builds a strip of preset colours with a palette swatch at its end and reports the user's choice
 * through onChoose. A preset reports directly; the palette swatch opens a popover, whose colour is
 * first added to the recent ones. Pressing does not mark a swatch by itself: that happens in
 * choose.
 */
#include "VorellApp/Interface/ColorRow.h"

#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/PalettePanel.h"
#include "VorellApp/Interface/PaletteSwatch.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellCore/Marks/ColorPalette.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"

namespace Vorell {

ColorRow::ColorRow(SettingsStore& settings, bool typing, QObject* parent)
    : QObject(parent), more_(nullptr), settings_(settings), typing_(typing) {
  setObjectName(QStringLiteral("colorRow"));
  std::vector<QWidget*> views;
  for (const RGBAColor& color : ColorPalette::presets) {
    auto* swatch = new ColorSwatch(color, swatchSide);
    // With the row as context, the connection ends with the row, even if the strip lives on with
    // its owner.
    connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { swatchPressed(swatch); });
    swatches_.push_back(swatch);
    views.push_back(swatch);
  }
  more_ = new PaletteSwatch(firstRecentColor(), swatchSide);
  more_->setToolTip(phrase(QStringLiteral("更多顏色：調色盤、最近用過的顏色和色碼"),
                           QStringLiteral("More colors: the palette, the ones used lately, and a color by its code"),
                           currentInterfaceLanguage()));
  connect(more_, &QAbstractButton::clicked, this, &ColorRow::openPalette);
  views.push_back(more_);
  view_ = makeGlassStrip(views, swatchSpacing, sideInset);
  view_->setObjectName(QStringLiteral("colorRowStrip"));
}

// Defined here, where the popover is a complete type: QPointer needs it.
Popover* ColorRow::popover() const {
  return popover_;
}

ColorRow::~ColorRow() {
  if (popover_) popover_->close();
  // Until an owner places the strip, the row owns it.
  if (view_ && !view_->parent()) delete view_;
}

RGBAColor ColorRow::firstRecentColor() const {
  const auto recent = settings_.recentColors();
  return recent.empty() ? MarkColor::white : recent.front();
}

// Marks the matching preset, or else puts the colour on the palette swatch and marks that. It does
// not call onChoose, so an owner can call it from there without a loop.
void ColorRow::choose(const RGBAColor& color, bool enabled) {
  bool isPreset = false;
  for (ColorSwatch* swatch : swatches_) {
    const bool chosen = swatch->color() == color;
    isPreset = isPreset || chosen;
    swatch->setChosen(chosen);
    swatch->setEnabled(enabled);
  }
  if (isPreset) {
    more_->setColor(firstRecentColor());
    more_->setChosen(false);
  } else {
    more_->setColor(color);
    more_->setChosen(true);
  }
  more_->setEnabled(enabled);
}

void ColorRow::swatchPressed(const ColorSwatch* swatch) {
  if (onChoose) onChoose(swatch->color());
}

void ColorRow::openPalette() {
  const auto recent = settings_.recentColors();
  std::optional<RGBAColor> custom;
  // An unmarked palette swatch shows just a recent colour or white, which is not the current
  // choice, so the panel gets no custom colour.
  if (more_->isChosen()) custom = more_->color();
  auto* panel = new PalettePanel(recent, custom, typing_, [row = QPointer<ColorRow>(this)](const RGBAColor& color) {
    if (row) row->paletteChose(color);
  });
  popover_ = showPopover(panel, more_, PopoverEdge::maxY);
  if (popover_ && onPaletteShown) onPaletteShown(popover_->window());
}

// The colour is stored before onChoose runs, so a choose call made from there already reads the
// new recent list.
void ColorRow::paletteChose(const RGBAColor& color) {
  settings_.setRecentColors(ColorPalette::remember(color, settings_.recentColors()));
  if (popover_) popover_->close();
  if (onChoose) onChoose(color);
}

}  // namespace Vorell
