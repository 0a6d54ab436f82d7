#include "Interface/ZoomScale.h"

namespace Vorell {

std::string_view rawValue(WheelZoom zoom) {
  switch (zoom) {
    case WheelZoom::option: return "option";
    case WheelZoom::command: return "command";
    case WheelZoom::always: return "always";
  }
  return "always";
}

std::optional<WheelZoom> wheelZoomFromRaw(std::string_view raw) {
  for (auto zoom : allWheelZooms) {
    if (rawValue(zoom) == raw) return zoom;
  }
  return std::nullopt;
}

}  // namespace Vorell
