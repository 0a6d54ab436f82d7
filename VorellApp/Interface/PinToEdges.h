#pragma once

class QWidget;

namespace Vorell {

// Lays the view over the container with `inset` on every side; views pinned to
// the same container lie over one another, the first at the back.
void pinToEdges(QWidget* view, QWidget* container, int inset);

}  // namespace Vorell
