/*
 * Resolves what a capture covers into a place on the displays passed in. Region and display
 * targets look their display up by id and give nothing when the lookup fails, while a window
 * target is placed by its frame alone. Nothing is remembered between calls, so the same target can
 * give another answer once the list changes.
 */
#include "VorellCore/Capture/CaptureTarget.h"

#include "VorellCore/Capture/Geometry.h"
#include "VorellCore/Capture/ScreenLayout.h"

namespace Vorell {

CaptureTarget CaptureTarget::region(std::uint32_t displayID, const QRectF& rect) {
  return CaptureTarget(Kind::region, displayID, rect);
}

CaptureTarget CaptureTarget::window(std::uint32_t id, const QRectF& frame) {
  return CaptureTarget(Kind::window, id, frame);
}

CaptureTarget CaptureTarget::display(std::uint32_t id) {
  return CaptureTarget(Kind::display, id, QRectF());
}

std::optional<CaptureTarget::Placement> CaptureTarget::onDisplay(const std::vector<Display>& displays) const {
  switch (kind_) {
    case Kind::region: {
      auto found = ScreenLayout::displayWithID(id_, displays);
      if (!found) return std::nullopt;
      return Placement{*found, rect_};
    }
    case Kind::display: {
      auto found = ScreenLayout::displayWithID(id_, displays);
      if (!found) return std::nullopt;
      return Placement{*found, QRectF(0, 0, found->frame.width(), found->frame.height())};
    }
    case Kind::window: {
      if (displays.empty()) return std::nullopt;
      const Display* best = &displays.front();
      for (std::size_t index = 1; index < displays.size(); ++index) {
        // The larger area wins, not the first contact: a window 100 by 50 with 30 points of its
        // width on one display and 70 on the next scores 1500 against 3500 and goes to the second.
        if (Geometry::overlapArea(rect_, displays[index].frame) > Geometry::overlapArea(rect_, best->frame)) {
          best = &displays[index];
        }
      }
      // The best display may still not meet the window at all, when every overlap is 0, so the cut
      // is checked before it is moved into the display's space.
      auto visible = Geometry::intersection(rect_, best->frame);
      if (!visible || visible->width() * visible->height() <= 0) return std::nullopt;
      return Placement{*best, best->localRect(*visible)};
    }
  }
  return std::nullopt;
}

std::optional<QRectF> CaptureTarget::globalRect(const std::vector<Display>& displays) const {
  switch (kind_) {
    case Kind::region: {
      auto found = ScreenLayout::displayWithID(id_, displays);
      if (!found) return std::nullopt;
      return found->globalRect(rect_);
    }
    case Kind::window:
      // Needs no display, so this answers even for a window that onDisplay turns down.
      return rect_;
    case Kind::display: {
      auto found = ScreenLayout::displayWithID(id_, displays);
      if (!found) return std::nullopt;
      return found->frame;
    }
  }
  return std::nullopt;
}

bool operator==(const CaptureTarget& first, const CaptureTarget& second) {
  if (first.kind_ != second.kind_ || first.id_ != second.id_) return false;
  // Display targets are made with an empty rectangle, so kind and id settle the matter for them.
  return first.kind_ == CaptureTarget::Kind::display || Geometry::sameRect(first.rect_, second.rect_);
}

}  // namespace Vorell
