#pragma once

#include "VorellCore/Capture/OverlayState.h"

#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <array>

namespace Vorell {

// Where every piece of one display's overlay goes for a state, in the view's own
// space (points, top-left origin). The magnifier's inner pieces are relative to the
// magnifier, the readout text relative to its box. Hidden pieces keep the zero rect.
struct OverlayLayout {
  static constexpr double magnifierSide = 128;
  static constexpr double magnification = 8;
  static constexpr double pointerOffset = 20;  // from the pointer to the panel
  static constexpr double edgeMargin = 4;      // the panel keeps this far from the edges
  static constexpr double magnifierGap = 6;    // between magnifier and readout box
  static constexpr double readoutPaddingWidth = 16;
  static constexpr double readoutPaddingHeight = 8;
  static constexpr double readoutTextTop = 4;

  enum class Outline { hidden, selection, hoveredWindow };

  // Above, below, left and right of the clear area; the first covers everything when
  // there is no clear area.
  std::array<QRectF, 4> dimming;
  Outline outline = Outline::hidden;
  QRectF outlineFrame;

  bool showsGuides = false;
  QRectF horizontalCasing;
  QRectF horizontalGuide;
  QRectF verticalCasing;
  QRectF verticalGuide;

  bool showsMagnifier = false;
  QRectF magnifier;
  QRectF magnifiedScreen;
  QRectF magnifierHorizontal;
  QRectF magnifierVertical;
  QRectF magnifierTarget;

  bool showsReadout = false;
  QRectF readoutBox;
  QRectF readoutText;

  // readoutTextSize is the drawn readout's size in points (rounded up here);
  // hasMagnifiedPicture says whether a picture of the display is there to enlarge.
  static OverlayLayout compute(const OverlayState& state, const QSizeF& size, double scale, bool hasMagnifiedPicture,
                               const QSizeF& readoutTextSize);

  // The area to draw again when `before` gives way to `after`: where the dimming came or
  // went, and the old and new places of the outline, guides, magnifier and readout, in
  // whole points with one point to spare for smoothed edges. A pointer move then redraws
  // a few thin bands and two small boxes, not the whole display.
  static QRegion changedArea(const OverlayLayout& before, const OverlayLayout& after);
  // The clear area, where the display shows undimmed; empty when all of it is dimmed.
  QRectF clearArea() const { return outline == Outline::hidden ? QRectF() : outlineFrame; }
};

}  // namespace Vorell
