#pragma once

#include "VorellCore/Marks/RGBAColor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace Vorell {

class ColorSwatch;
class PaletteSwatch;
class Popover;
class SettingsStore;

// The colour picker of the marking tools: a glass strip of the preset colours and a last
// swatch that opens the palette. It reports every picked colour to its owner and remembers
// colours picked in the palette among the colours used lately; what it shows as chosen
// changes only when the owner calls `choose`.
class ColorRow : public QObject {
  Q_OBJECT

public:
  // `typing` offers a field for a colour code in the palette.
  ColorRow(SettingsStore& settings, bool typing, QObject* parent = nullptr);
  ~ColorRow() override;

  // The strip the owner places in its bar; the owner's widget tree owns it once placed.
  QWidget* view() const { return view_; }
  std::function<void(const RGBAColor&)> onChoose;
  // Given the palette's window each time the palette opens.
  std::function<void(QWidget*)> onPaletteShown;

  PaletteSwatch* more() const { return more_; }
  const std::vector<ColorSwatch*>& swatches() const { return swatches_; }
  bool typing() const { return typing_; }
  // The palette while it is open.
  Popover* popover() const;

  // Shows the colour as the current one and enables or disables every swatch.
  void choose(const RGBAColor& color, bool enabled);
  void openPalette();
  // A colour picked in the palette: remembered, the palette closed, the owner told.
  void paletteChose(const RGBAColor& color);

  static constexpr double swatchSide = 22;
  static constexpr int swatchSpacing = 2;
  static constexpr int sideInset = 8;

private:
  void swatchPressed(const ColorSwatch* swatch);
  RGBAColor firstRecentColor() const;

  QPointer<QWidget> view_;
  PaletteSwatch* more_;
  SettingsStore& settings_;
  bool typing_;
  std::vector<ColorSwatch*> swatches_;
  QPointer<Popover> popover_;
};

}  // namespace Vorell
