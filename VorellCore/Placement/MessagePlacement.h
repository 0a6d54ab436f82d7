#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace Vorell {

// Where a notice goes. Rectangles are in the windowing system's space (y upward).
class MessagePlace {
public:
  enum class Case { by, atTopOf, bottom, top };

  // Next to the rectangle: below it, else above it.
  static MessagePlace by(const QRectF& rect) { return MessagePlace(Case::by, rect); }
  // Inside the top of the rectangle, such as a window.
  static MessagePlace atTopOf(const QRectF& rect) { return MessagePlace(Case::atTopOf, rect); }
  // Near the bottom of the screen under the pointer, clear of the keep-clear rectangles.
  static MessagePlace bottom() { return MessagePlace(Case::bottom, {}); }
  // Just under the top of the usable area of the screen under the pointer.
  static MessagePlace top() { return MessagePlace(Case::top, {}); }

  Case placeCase() const { return case_; }
  // The rectangle of `by` and `atTopOf`; empty for the others.
  const QRectF& rect() const { return rect_; }

  friend bool operator==(const MessagePlace& first, const MessagePlace& second) {
    if (first.case_ != second.case_) return false;
    const bool hasRect = first.case_ == Case::by || first.case_ == Case::atTopOf;
    return !hasRect || first.rect_ == second.rect_;
  }

private:
  MessagePlace(Case placeCase, const QRectF& rect) : case_(placeCase), rect_(rect) {}

  Case case_;
  QRectF rect_;
};

// One screen: its whole frame and its usable (visible) frame.
struct MessageScreen {
  QRectF whole;
  QRectF usable;

  friend bool operator==(const MessageScreen& first, const MessageScreen& second) {
    return first.whole == second.whole && first.usable == second.usable;
  }
};

namespace MessagePlacement {

// The usable frame of the screen for a point: the first screen whose frame holds
// it, else the nearest (the earlier on a tie); empty when there is no screen.
QRectF usableFrameAt(const std::vector<MessageScreen>& screens, const QPointF& point);

// The usable frame of the screen sharing the largest area with the rectangle,
// else of the screen for its centre.
QRectF usableFrameFor(const std::vector<MessageScreen>& screens, const QRectF& rect);

// Keeps the whole panel inside the usable frame horizontally and its body (the
// panel inset by the margin) inside it vertically.
QPointF clampOrigin(const QPointF& origin, const QRectF& usable, const QSizeF& size, double margin);

// The origin of a notice panel of `size` whose visible body lies `margin` inside
// it on every side. Screens are in the system's order, the primary one first.
QPointF placeMessage(const MessagePlace& place, const std::vector<MessageScreen>& screens,
                     const std::vector<QRectF>& keepClear, const QSizeF& size, const QPointF& pointer, double margin);

}  // namespace MessagePlacement

using MessagePlacement::placeMessage;

}  // namespace Vorell
