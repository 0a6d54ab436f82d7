#pragma once

#include "VorellCore/Capture/Display.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorell {

// What a capture covers: an area of one display (in that display's space), one
// window (with its global frame as listed when the selection began) or a whole display.
class CaptureTarget {
public:
  enum class Kind { region, window, display };

  static CaptureTarget region(std::uint32_t displayID, const QRectF& rect);
  static CaptureTarget window(std::uint32_t id, const QRectF& frame);
  static CaptureTarget display(std::uint32_t id);

  Kind kind() const { return kind_; }
  // The display id of a region or display target, the window id of a window target.
  std::uint32_t id() const { return id_; }
  // A region's rectangle or a window's frame; empty for a display target.
  const QRectF& rect() const { return rect_; }

  struct Placement {
    Display display;
    QRectF rect;  // in the display's own space
  };
  // The display the target lies on and its rectangle there. A window goes to the
  // display holding the larger part of its frame (a tie keeps the earlier display),
  // cut to that display.
  std::optional<Placement> onDisplay(const std::vector<Display>& displays) const;
  // The rectangle the target covers in the global space; a window's whole frame.
  std::optional<QRectF> globalRect(const std::vector<Display>& displays) const;

  friend bool operator==(const CaptureTarget& first, const CaptureTarget& second);

private:
  CaptureTarget(Kind kind, std::uint32_t id, const QRectF& rect) : kind_(kind), id_(id), rect_(rect) {}

  Kind kind_;
  std::uint32_t id_;
  QRectF rect_;
};

}  // namespace Vorell
