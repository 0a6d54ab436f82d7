#include "VorellApp/Interface/PinToEdges.h"

#include <QGridLayout>
#include <QWidget>

namespace Vorell {

void pinToEdges(QWidget* view, QWidget* container, int inset) {
  auto* grid = qobject_cast<QGridLayout*>(container->layout());
  if (!grid) {
    if (container->layout()) {
      container->layout()->addWidget(view);
      return;
    }
    grid = new QGridLayout(container);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
  }
  if (inset == 0) {
    grid->addWidget(view, 0, 0);
    return;
  }
  // A cell of its own with the inset, so that views pinned with different
  // insets can share the container.
  auto* holder = new QGridLayout;
  holder->setContentsMargins(inset, inset, inset, inset);
  holder->addWidget(view, 0, 0);
  grid->addLayout(holder, 0, 0);
}

}  // namespace Vorell
