/*
 * Chooses the part of a window to offer under the pointer. Frames are first cut from the outermost
 * element inwards, then searched from the innermost outwards, and the first one that qualifies
 * decides.
 */
#include "VorellCore/Capture/ElementPicker.h"

#include "VorellCore/Capture/Geometry.h"

#include <QSet>
#include <QString>

namespace Vorell::ElementPicker {

namespace {

// Roles the search passes over; the spelling must match what ElementChain::pickerRole returns.
const QSet<QString>& leftOutRoles() {
  static const QSet<QString> roles{QStringLiteral("AXWindow"),   QStringLiteral("AXApplication"),
                                   QStringLiteral("AXRow"),      QStringLiteral("AXCell"),
                                   QStringLiteral("AXColumn"),   QStringLiteral("AXMenu"),
                                   QStringLiteral("AXMenuItem"), QStringLiteral("AXMenuBar")};
  return roles;
}

}  // namespace

std::optional<QRectF> pick(const std::vector<ElementCandidate>& candidates, const QPointF& pointer,
                           const QRectF& windowFrame) {
  const QRectF inner = windowFrame.adjusted(edgeMargin, edgeMargin, -edgeMargin, -edgeMargin);
  // A window under 24 points on a side leaves a negative inner size, which is turned down before
  // the pointer test.
  if (inner.width() < 0 || inner.height() < 0 || !Geometry::contains(inner, pointer)) return std::nullopt;

  // Each element is cut by all its ancestors and by the window, outermost first.
  std::vector<std::optional<QRectF>> visible(candidates.size());
  std::optional<QRectF> around = windowFrame;
  // Testing before the decrement lets the unsigned index reach 0 without wrapping. Once one
  // element has no overlap left, everything further in has none either.
  for (std::size_t index = candidates.size(); index-- > 0;) {
    visible[index] = around ? Geometry::intersection(candidates[index].frame, *around) : std::nullopt;
    around = visible[index];
  }

  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const auto& frame = visible[index];
    if (leftOutRoles().contains(candidates[index].role) || !frame || !Geometry::contains(*frame, pointer) ||
        frame->width() < minimumSize.width() || frame->height() < minimumSize.height()) {
      continue;
    }
    const bool nearWhole = frame->width() >= windowFrame.width() - nearWholeTolerance &&
                           frame->height() >= windowFrame.height() - nearWholeTolerance;
    // Stops instead of searching on: the cut frames only grow outwards, so no later one could be
    // smaller. In a window of 800 by 600, a part of 798 by 598 already counts as whole.
    if (nearWhole) return std::nullopt;
    return frame;
  }
  return std::nullopt;
}

}  // namespace Vorell::ElementPicker
