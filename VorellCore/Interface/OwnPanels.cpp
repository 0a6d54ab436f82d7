/*
 * Keeps one list of weak pointers to the panels' windows. Registering prunes entries whose window
 * is gone and skips duplicates; the two queries leave the list unchanged and pass over such
 * entries themselves.
 */
#include "VorellCore/Interface/OwnPanels.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace Vorell {

namespace {

std::vector<QPointer<QWindow>>& registry() {
  static std::vector<QPointer<QWindow>> panels;
  return panels;
}

void dropFreed() {
  auto& panels = registry();
  panels.erase(std::remove_if(panels.begin(), panels.end(), [](const QPointer<QWindow>& panel) { return !panel; }),
               panels.end());
}

}  // namespace

void registerOwnPanel(QWindow* panel) {
  if (panel == nullptr) return;
  dropFreed();
  if (isOwnPanel(panel)) return;
  registry().emplace_back(panel);
}

std::set<quint64> ownPanelWindowNumbers() {
  std::set<quint64> numbers;
  for (const auto& panel : registry()) {
    // A window without a native counterpart has no number yet; asking for one
    // would create it.
    if (panel && panel->handle() != nullptr) numbers.insert(static_cast<quint64>(panel->winId()));
  }
  return numbers;
}

bool isOwnPanel(const QWindow* window) {
  // The entry of a destroyed window reads as null, so without this check a null argument would
  // match it.
  if (window == nullptr) return false;
  const auto& panels = registry();
  return std::any_of(panels.begin(), panels.end(), [&](const QPointer<QWindow>& panel) { return panel == window; });
}

}  // namespace Vorell
