/*
 * Compares two overlay states field by field; an absent optional equals only another absent one.
 */
#include "VorellCore/Capture/OverlayState.h"

#include "VorellCore/Capture/Geometry.h"

namespace Vorell {

namespace {

bool sameOptionalRect(const std::optional<QRectF>& first, const std::optional<QRectF>& second) {
  if (first.has_value() != second.has_value()) return false;
  // Both hold a value or neither does by now, so testing the first covers the second.
  return !first || Geometry::sameRect(*first, *second);
}

}  // namespace

bool operator==(const OverlayState& first, const OverlayState& second) {
  // QPointF's own == is fuzzy, so the coordinates are compared as plain doubles.
  const bool samePointer =
      first.pointer.has_value() == second.pointer.has_value() &&
      (!first.pointer || (first.pointer->x() == second.pointer->x() && first.pointer->y() == second.pointer->y()));
  return sameOptionalRect(first.selection, second.selection) &&
         sameOptionalRect(first.hoveredWindow, second.hoveredWindow) && samePointer &&
         first.readout == second.readout && first.showsMagnifier == second.showsMagnifier;
}

}  // namespace Vorell
