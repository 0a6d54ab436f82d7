#pragma once

#include "VorellCore/Marks/Cropping.h"

#include <string>

namespace Vorell {

// What the pointer shows over the canvas: a system cursor, one of the application's own tool
// cursors by its image name, or the resize cursor of a crop handle.
struct CanvasCursor {
  enum class Kind { arrow, crosshair, openHand, closedHand, named, cropHandle };

  Kind kind = Kind::arrow;
  std::string name;
  Cropping::Handle handle = Cropping::Handle::topLeft;

  static CanvasCursor system(Kind kind) { return {kind, {}, Cropping::Handle::topLeft}; }
  static CanvasCursor named(std::string name) { return {Kind::named, std::move(name), Cropping::Handle::topLeft}; }
  static CanvasCursor forCropHandle(Cropping::Handle handle) { return {Kind::cropHandle, {}, handle}; }

  friend bool operator==(const CanvasCursor&, const CanvasCursor&) = default;
};

}  // namespace Vorell
