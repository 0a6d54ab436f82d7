#pragma once

#include "VorellCore/Capture/WindowSnapshot.h"

#include <vector>

class QWidget;

namespace Vorell {

// The application's visible top-level windows, front to back as the window list
// stacks them; windows the list does not show (not yet mapped, or a session without
// one) follow in the order the application knows them.
std::vector<QWidget*> ownWindowsFrontToBack();
std::vector<QWidget*> ownWindowsFrontToBack(const std::vector<WindowSnapshot>& stacking);

}  // namespace Vorell
