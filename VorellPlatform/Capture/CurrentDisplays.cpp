/*
 * Describes the monitors, the displays and the pointer as the X server reports them at the time of
 * the call. Monitors are read in root pixels with Qt's scale attached, and a screen space built
 * from them converts to global points. The other lookups go through these two steps, so they agree
 * on ids and units. Functions that fetch the shared connection themselves return an empty result
 * when there is none.
 */
#include "VorellPlatform/Capture/CurrentDisplays.h"

#include "VorellCore/Capture/ScreenLayout.h"
#include "VorellPlatform/Capture/X11Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace VorellPlatform {

namespace {

// Qt decides the interface scale of each screen (its own settings, Xft.dpi); we take
// the same number so that points mean the same to our windows and to our pictures.
double interfaceScale(const std::string& monitorName) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return 1.0;
  // Qt's screen list belongs to the application's thread, so a call from another thread gets 1.0
  // instead of reading it.
  if (QThread::currentThread() != qGuiApp->thread()) return 1.0;
  const auto screens = QGuiApplication::screens();
  for (auto* screen : screens) {
    if (screen->name().toStdString() == monitorName) return screen->devicePixelRatio();
  }
  // A lone screen is used even when its name does not match, which also serves the nameless
  // whole-root monitor. With several screens there is no telling which is meant, so the scale is
  // 1.0.
  return screens.size() == 1 ? screens.front()->devicePixelRatio() : 1.0;
}

}  // namespace

std::vector<Vorell::Monitor> currentMonitors(X11Display& display) {
  std::vector<Vorell::Monitor> monitors;
  xcb_connection_t* connection = display.connection();
  const auto* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (randr && randr->present) {
    // The last argument asks for active monitors only. If the request fails the reply is null, the
    // list stays empty and the whole root is used below.
    auto cookie = xcb_randr_get_monitors(connection, display.root(), 1);
    if (auto* reply = xcb_randr_get_monitors_reply(connection, cookie, nullptr)) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
        const auto* info = it.data;
        if (info->width == 0 || info->height == 0) continue;
        // The RandR name is an atom, a number that serves as the monitor's id; its text is looked
        // up to find the Qt screen of the same name.
        monitors.push_back(Vorell::Monitor{info->name, QRect(info->x, info->y, info->width, info->height),
                                           interfaceScale(display.atomName(info->name)), info->primary != 0});
      }
      // The iterator points into the reply, so it can be freed only after the loop.
      std::free(reply);
    }
  }
  if (monitors.empty()) {
    const auto* screen = display.screen();
    monitors.push_back(Vorell::Monitor{display.root(), QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels),
                                       interfaceScale(std::string()), true});
  }
  return monitors;
}

Vorell::ScreenSpace currentScreenSpace(X11Display& display) {
  return Vorell::ScreenSpace(currentMonitors(display));
}

std::vector<Vorell::Display> currentDisplays() {
  auto display = X11Display::shared();
  if (!display) return {};
  return currentScreenSpace(*display).displays();
}

std::optional<std::uint32_t> screenDisplayID(const QScreen& screen) {
  auto display = X11Display::shared();
  if (!display) return std::nullopt;
  const auto name = screen.name().toStdString();
  for (const auto& monitor : currentMonitors(*display)) {
    if (display->atomName(monitor.id) == name) return monitor.id;
  }
  return std::nullopt;
}

std::optional<Vorell::Display> displayFromScreen(const QScreen& screen) {
  const auto id = screenDisplayID(screen);
  if (!id) return std::nullopt;
  // The name leads to the id and the id to the display, because Qt's screen and the X monitor have
  // only the name in common.
  return Vorell::ScreenLayout::displayWithID(*id, currentDisplays());
}

std::optional<QPointF> pointerLocation() {
  auto display = X11Display::shared();
  if (!display) return std::nullopt;
  auto* connection = display->connection();
  auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, display->root()), nullptr);
  if (!reply) return std::nullopt;
  // The position is copied out before the reply is freed. It is in root pixels and becomes global
  // points only through the screen space.
  const QPoint root(reply->root_x, reply->root_y);
  std::free(reply);
  return currentScreenSpace(*display).globalPoint(root);
}

}  // namespace VorellPlatform
