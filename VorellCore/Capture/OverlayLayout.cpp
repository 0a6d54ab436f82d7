/*
 * Works out one display's overlay and what to repaint when it changes. compute turns the state and
 * the view's size into rectangles: first the dimming around the clear area, then, for a pointer
 * inside the view, the guides and the panel of magnifier and readout. changedArea takes two such
 * layouts and gathers the region where they may differ, so a new movable piece has to be added
 * there as well as in compute. Neither keeps state, so the earlier layout has to be kept by the
 * caller.
 */
#include "VorellCore/Capture/OverlayLayout.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// One axis of the panel beside the pointer: after the pointer, before it when the
// far edge is too close, never past the near edge.
double panelOrigin(double pointer, double panelLength, double viewLength) {
  // For a panel of 144 in a view of 1000, a pointer at 900 would end it at 1064, past 996, so it
  // starts at 900 - 20 - 144 = 736. In a view of 200, a pointer at 100 gives -64 and is held at 4.
  double origin = pointer + OverlayLayout::pointerOffset;
  if (viewLength - OverlayLayout::edgeMargin < origin + panelLength) {
    origin = pointer - OverlayLayout::pointerOffset - panelLength;
  }
  return std::max(origin, OverlayLayout::edgeMargin);
}

// A piece's place in whole points, grown by one point for smoothed edges.
QRegion covering(const QRectF& rect) {
  // Without this test an empty piece would grow into a small square. toAlignedRect rounds
  // outwards, so no fraction of a point is lost.
  if (rect.isEmpty()) return {};
  return QRegion(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// The band an outline of at most three points draws along the inside of its frame.
QRegion outlineBand(const QRectF& frame) {
  // What lies deeper than 4 points is left out of the repaint; a frame that rounds to 8 points or
  // less on a side has no such inside and is covered whole.
  const QRect inner = frame.toRect().adjusted(4, 4, -4, -4);
  return inner.isEmpty() ? covering(frame) : covering(frame).subtracted(QRegion(inner));
}

QRegion movingPieces(const OverlayLayout& layout) {
  QRegion pieces;
  // Each casing is 3 points wide around its 1-point guide, so adding the casings covers the guides
  // too.
  if (layout.showsGuides) {
    pieces += covering(layout.horizontalCasing);
    pieces += covering(layout.verticalCasing);
  }
  if (layout.showsMagnifier) pieces += covering(layout.magnifier);
  if (layout.showsReadout) pieces += covering(layout.readoutBox);
  return pieces;
}

}  // namespace

QRegion OverlayLayout::changedArea(const OverlayLayout& before, const OverlayLayout& after) {
  const auto clear = [](const OverlayLayout& layout) {
    return layout.outline == Outline::hidden ? QRegion() : QRegion(layout.outlineFrame.toAlignedRect());
  };
  // Only what is clear in one layout and dimmed in the other changes: widening a selection from
  // 100 to 110 points adds just the new strip of 10.
  QRegion changed = clear(before).xored(clear(after));
  // The kind counts as well as the frame, since a selection equal to the hovered window clears the
  // same area under a different outline.
  if (before.outline != after.outline || before.outlineFrame != after.outlineFrame) {
    if (before.outline != Outline::hidden) changed += outlineBand(before.outlineFrame);
    if (after.outline != Outline::hidden) changed += outlineBand(after.outlineFrame);
  }
  // The magnifier's picture moves with every pointer move, so its box is always drawn.
  changed += movingPieces(before);
  changed += movingPieces(after);
  return changed;
}

OverlayLayout OverlayLayout::compute(const OverlayState& state, const QSizeF& size, double scale,
                                     bool hasMagnifiedPicture, const QSizeF& readoutTextSize) {
  OverlayLayout layout;
  const double width = size.width();
  const double height = size.height();

  // A selection takes precedence over the hovered window.
  const std::optional<QRectF> clear = state.selection ? state.selection : state.hoveredWindow;
  if (!clear) {
    layout.dimming[0] = QRectF(0, 0, width, height);
  } else {
    const QRectF& area = *clear;
    // The upper and lower bands take the full width and the side ones only the area's height, so
    // no corner is dimmed twice. In a view of 1000 by 800, an area of 300 by 200 at 200, 100
    // leaves bands of 1000 by 100, 1000 by 500, 200 by 200 and 500 by 200.
    layout.dimming[0] = QRectF(0, 0, width, area.top());
    layout.dimming[1] = QRectF(0, area.bottom(), width, height - area.bottom());
    layout.dimming[2] = QRectF(0, area.top(), area.left(), area.height());
    layout.dimming[3] = QRectF(area.right(), area.top(), width - area.right(), area.height());
    layout.outline = state.selection ? Outline::selection : Outline::hoveredWindow;
    layout.outlineFrame = area;
  }

  // The right and bottom edges are outside, as everywhere in this space.
  const bool pointerCounts = state.pointer && state.pointer->x() >= 0 && state.pointer->y() >= 0 &&
                             state.pointer->x() < width && state.pointer->y() < height;
  if (!pointerCounts) return layout;
  const double x = state.pointer->x();
  const double y = state.pointer->y();

  if (!state.selection) {
    layout.showsGuides = true;
    layout.horizontalCasing = QRectF(0, y - 1, width, 3);
    layout.horizontalGuide = QRectF(0, y, width, 1);
    layout.verticalCasing = QRectF(x - 1, 0, 3, height);
    layout.verticalGuide = QRectF(x, 0, 1, height);
  }

  layout.showsMagnifier = state.showsMagnifier && hasMagnifiedPicture;
  // A hidden magnifier takes no room, here or in the gap below, so the readout moves up to the
  // panel's origin.
  const double side = layout.showsMagnifier ? magnifierSide : 0;

  double boxWidth = 0;
  double boxHeight = 0;
  const double textWidth = std::ceil(readoutTextSize.width());
  const double textHeight = std::ceil(readoutTextSize.height());
  layout.showsReadout = state.readout.has_value();
  if (layout.showsReadout) {
    // Never narrower than a shown magnifier: text 90.2 wide rounds up to 91, makes 107 with
    // padding and is widened to 128.
    boxWidth = std::max(textWidth + readoutPaddingWidth, side);
    boxHeight = textHeight + readoutPaddingHeight;
  }

  const double gap = layout.showsMagnifier ? magnifierGap : 0;
  // Magnifier and readout are placed as one panel, so they change sides of the pointer together.
  const QSizeF panel = layout.showsReadout ? QSizeF(boxWidth, side + gap + boxHeight) : QSizeF(side, side);
  const QPointF origin(panelOrigin(x, panel.width(), width), panelOrigin(y, panel.height(), height));

  if (layout.showsMagnifier) {
    const double centre = magnifierSide / 2;
    layout.magnifier = QRectF(origin, QSizeF(magnifierSide, magnifierSide));
    // Shifted so that the pointer's own spot lands on the centre: for x 100 the left edge is 64 -
    // 800 = -736, and 8 * 100 further on is 64.
    layout.magnifiedScreen =
        QRectF(centre - magnification * x, centre - magnification * y, magnification * width, magnification * height);
    layout.magnifierHorizontal = QRectF(0, centre, magnifierSide, 1);
    layout.magnifierVertical = QRectF(centre, 0, 1, magnifierSide);
    // One display pixel at this magnification, but never smaller than 4 points.
    const double target = std::max(4.0, magnification / scale);
    // At scale 1 the side is 8 and at scale 2 it is 4; at scale 3 the lower limit replaces 2.67.
    layout.magnifierTarget = QRectF(centre, centre, target, target);
  }

  if (layout.showsReadout) {
    const double below = layout.showsMagnifier ? magnifierSide + magnifierGap : 0;
    layout.readoutBox = QRectF(origin.x(), origin.y() + below, boxWidth, boxHeight);
    layout.readoutText = QRectF((boxWidth - textWidth) / 2, readoutTextTop, textWidth, textHeight);
  }
  return layout;
}

}  // namespace Vorell
