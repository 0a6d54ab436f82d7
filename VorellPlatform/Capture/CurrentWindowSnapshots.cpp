/*
 * Lists the windows on the screen from front to back, with frame, layer, owner and opacity.
 * Stacking comes from the root's children, while properties are read from the client window inside
 * a frame, so a map from top-level window to client joins the two. Each child is then described as
 * a managed client, as an unmanaged window, or as a plain window when no client list exists.
 * Windows that are hidden, not viewable or part of the desktop background are left out.
 */
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Capture/X11Windows.h"

#include <algorithm>
#include <limits>
#include <map>

namespace VorellPlatform {

namespace {

bool hasAny(const std::vector<std::uint32_t>& values, std::initializer_list<std::uint32_t> wanted) {
  return std::any_of(values.begin(), values.end(), [&](std::uint32_t value) {
    return std::find(wanted.begin(), wanted.end(), value) != wanted.end();
  });
}

// The layer a window stands at, or none for windows that are not on the screen as
// windows at all (the desktop background).
std::optional<int> layerOf(X11Display& display, std::uint32_t window, bool unmanaged) {
  // A window may name several types, and the order of the tests decides: desktop first, then
  // menus, then dock. A window naming none of them is placed by whether it is managed.
  const auto types = X11Windows::atoms(display, window, "_NET_WM_WINDOW_TYPE");
  if (hasAny(types, {display.atom("_NET_WM_WINDOW_TYPE_DESKTOP")})) return std::nullopt;
  if (hasAny(types, {display.atom("_NET_WM_WINDOW_TYPE_MENU"), display.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                     display.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"), display.atom("_NET_WM_WINDOW_TYPE_COMBO")})) {
    return WindowLayer::menu;
  }
  if (hasAny(types, {display.atom("_NET_WM_WINDOW_TYPE_DOCK")})) return WindowLayer::dock;
  return unmanaged ? WindowLayer::floating : WindowLayer::ordinary;
}

std::optional<Vorell::WindowSnapshot> snapshot(X11Display& display, const Vorell::ScreenSpace& space,
                                               std::uint32_t window, bool unmanaged) {
  if (!X11Windows::isViewable(display, window)) return std::nullopt;
  // Window managers set this state on minimised windows, some of which can still count as
  // viewable.
  if (hasAny(X11Windows::atoms(display, window, "_NET_WM_STATE"), {display.atom("_NET_WM_STATE_HIDDEN")})) {
    return std::nullopt;
  }
  const auto layer = layerOf(display, window, unmanaged);
  if (!layer) return std::nullopt;
  const auto frame = X11Windows::visibleFrame(display, window);
  if (!frame) return std::nullopt;

  Vorell::WindowSnapshot result;
  result.id = window;
  result.frame = space.globalRect(*frame);
  result.layer = *layer;
  // A window without this property, or without the opacity one below, keeps the snapshot's default
  // for that field.
  if (auto pid = X11Windows::cardinals(display, window, "_NET_WM_PID"); !pid.empty()) {
    result.ownerPID = static_cast<std::int32_t>(pid.front());
  }
  if (auto opacity = X11Windows::cardinals(display, window, "_NET_WM_WINDOW_OPACITY"); !opacity.empty()) {
    // Opacity is a fraction of the full 32-bit range: 4294967295 gives 1.0 and 2147483647 gives
    // about 0.5.
    result.alpha = static_cast<double>(opacity.front()) / std::numeric_limits<std::uint32_t>::max();
  }
  return result;
}

}  // namespace

std::vector<Vorell::WindowSnapshot> currentWindowSnapshots(X11Display& display, const Vorell::ScreenSpace& space) {
  const auto clients = X11Windows::windows(display, display.root(), "_NET_CLIENT_LIST_STACKING");
  // Each client lives inside a frame that is a child of the root; the root's children
  // in order are the true stacking, unmanaged windows included.
  std::map<std::uint32_t, std::uint32_t> clientOfTopLevel;
  for (auto client : clients) {
    // Clients whose top-level window cannot be found are skipped. If two share one, the later in
    // the list, which is the higher in the stacking, replaces the earlier.
    if (auto top = X11Windows::topLevel(display, client)) clientOfTopLevel[*top] = client;
  }
  // An empty client list is taken to mean that no window manager is running.
  const bool managed = !clients.empty();

  std::vector<Vorell::WindowSnapshot> result;
  const auto children = X11Windows::rootChildren(display);
  // The X server lists children from bottom to top, so walking backwards puts the frontmost window
  // first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    std::optional<Vorell::WindowSnapshot> entry;
    if (auto client = clientOfTopLevel.find(*it); client != clientOfTopLevel.end()) {
      // The frame gives the place in the order, but the client is what gets described, since type,
      // state and process id are set on it.
      entry = snapshot(display, space, client->second, false);
    } else if (X11Windows::isOverrideRedirect(display, *it)) {
      entry = snapshot(display, space, *it, true);
    } else if (!managed) {
      // With no window manager every mapped child of the root is a window of its own.
      entry = snapshot(display, space, *it, false);
    }
    // In a managed session, a child that is neither a client's top-level window nor
    // override-redirect gets no entry, which keeps a window manager's helper windows out.
    if (entry) result.push_back(*entry);
  }
  return result;
}

std::vector<Vorell::WindowSnapshot> currentWindowSnapshots() {
  auto display = X11Display::shared();
  if (!display) return {};
  return currentWindowSnapshots(*display, currentScreenSpace(*display));
}

}  // namespace VorellPlatform
