#pragma once

#include <QRectF>

#include <functional>

namespace Vorell {

// Where the welcome's flying icon lands: a rectangle on screen in placement space (y upwards),
// whether the icon becomes the launcher bar's handle there, and what runs once it has landed.
struct WelcomeLanding {
  QRectF frame;
  bool intoHandle = false;
  std::function<void()> arrive;
};

}  // namespace Vorell
