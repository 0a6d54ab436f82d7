#pragma once

#include <QtGlobal>

#include <set>

class QWindow;

namespace Vorell {

// The application's floating panels, kept so that captures and recordings can
// leave exactly these windows out. Entries drop out when their window is freed.
// Main thread only.
void registerOwnPanel(QWindow* panel);
// X window ids of the registered panels that still exist and have a native window.
std::set<quint64> ownPanelWindowNumbers();
bool isOwnPanel(const QWindow* window);

}  // namespace Vorell
