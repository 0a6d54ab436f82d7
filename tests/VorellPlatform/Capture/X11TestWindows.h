#pragma once

#include "VorellPlatform/Capture/X11Display.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace VorellTest {

// Windows the platform tests put on the X screen; destroyed with the object.
class X11TestWindows {
public:
  explicit X11TestWindows(std::shared_ptr<VorellPlatform::X11Display> display) : display_(std::move(display)) {}
  ~X11TestWindows();

  // A window whose background the server paints itself, so its pixels are known the
  // moment it shows. Unmanaged windows sit exactly where they are put.
  std::uint32_t create(const QRect& area, std::uint32_t rgb, bool unmanaged, std::uint32_t parent = 0);
  void map(std::uint32_t window);
  void raise(std::uint32_t window);
  void destroy(std::uint32_t window);
  void setCardinal(std::uint32_t window, const char* property, std::uint32_t value);
  void setAtom(std::uint32_t window, const char* property, const char* value);
  // Waits until the window manager lists the window; false after a few seconds.
  bool waitUntilManaged(std::uint32_t window);
  std::vector<std::uint32_t> frameExtents(std::uint32_t window);
  std::optional<QRect> rootArea(std::uint32_t window);

private:
  std::shared_ptr<VorellPlatform::X11Display> display_;
  std::vector<std::uint32_t> windows_;
};

// Holds every other client off the server while it lives, so that no other test
// can put a window over ours between showing it and taking its picture.
class ServerGrab {
public:
  explicit ServerGrab(VorellPlatform::X11Display& display);
  ~ServerGrab();

private:
  VorellPlatform::X11Display& display_;
};

}  // namespace VorellTest
