/*
 * Orders the application's visible top-level widgets front to back by looking up their native
 * window ids in a window list. The position in the list is the rank. Without X the list is empty,
 * so all widgets rank equal and keep Qt's order.
 */
#include "VorellApp/Shell/OwnWindowOrder.h"

#include <QApplication>
#include <QWidget>

#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace Vorell {

std::vector<QWidget*> ownWindowsFrontToBack() {
  // Without X there is no stacking to read and no display connection to open.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return ownWindowsFrontToBack({});
  return ownWindowsFrontToBack(VorellPlatform::currentWindowSnapshots());
}

std::vector<QWidget*> ownWindowsFrontToBack(const std::vector<WindowSnapshot>& stacking) {
  constexpr std::size_t unlisted = std::numeric_limits<std::size_t>::max();
  std::vector<std::pair<std::size_t, QWidget*>> ranked;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible()) continue;
    std::size_t rank = unlisted;
    // internalWinId gives 0 for a widget without a native window, where winId would create one.
    if (const WId id = widget->internalWinId(); id != 0) {
      auto found = std::find_if(stacking.begin(), stacking.end(),
                                [id](const WindowSnapshot& window) { return window.id == id; });
      if (found != stacking.end()) rank = static_cast<std::size_t>(found - stacking.begin());
    }
    ranked.emplace_back(rank, widget);
  }
  // The sort must be stable, because unlisted widgets share the highest rank and would otherwise
  // lose their order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& first, const auto& second) { return first.first < second.first; });
  std::vector<QWidget*> result;
  result.reserve(ranked.size());
  for (const auto& entry : ranked) result.push_back(entry.second);
  return result;
}

}  // namespace Vorell
