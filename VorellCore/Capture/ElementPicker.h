#pragma once

#include "VorellCore/Capture/ElementCandidate.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace Vorell::ElementPicker {

// A pointer closer than this to the window's edge means the whole window.
inline constexpr double edgeMargin = 12;
// The smallest visible part that is offered.
inline constexpr QSizeF minimumSize{100, 60};
// A part reaching within this of the window's width and height is the whole window.
inline constexpr double nearWholeTolerance = 2;

// The part of the window to offer among the elements under the pointer (innermost
// first, global space), or none for the whole window.
std::optional<QRectF> pick(const std::vector<ElementCandidate>& candidates, const QPointF& pointer,
                           const QRectF& windowFrame);

}  // namespace Vorell::ElementPicker
