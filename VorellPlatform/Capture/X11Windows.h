#pragma once

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace VorellPlatform {

class X11Display;

// Small readers of one window's state, shared by the window list and the grabber.
namespace X11Windows {

bool isViewable(X11Display& display, std::uint32_t window);
bool isOverrideRedirect(X11Display& display, std::uint32_t window);
// The child of the root that holds the window (the window manager's frame, or the
// window itself); none when the window is gone.
std::optional<std::uint32_t> topLevel(X11Display& display, std::uint32_t window);
// The window's area on the root in pixels, border included.
std::optional<QRect> rootGeometry(X11Display& display, std::uint32_t window);
// What the user sees as the window: its area grown by the frame the window manager
// draws around it and shrunk by the shadow a client draws itself.
std::optional<QRect> visibleFrame(X11Display& display, std::uint32_t window);
// A CARDINAL list property; empty when missing or of another type.
std::vector<std::uint32_t> cardinals(X11Display& display, std::uint32_t window, const char* property);
std::vector<std::uint32_t> atoms(X11Display& display, std::uint32_t window, const char* property);
std::vector<std::uint32_t> windows(X11Display& display, std::uint32_t window, const char* property);
// The root's children, bottom to top.
std::vector<std::uint32_t> rootChildren(X11Display& display);

}  // namespace X11Windows
}  // namespace VorellPlatform
