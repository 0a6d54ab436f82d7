#include "VorellApp/Interface/WindowChrome.h"

#include "VorellApp/Interface/SoftBackdrop.h"
#include "VorellApp/Interface/TitleBand.h"

#include <QGridLayout>
#include <QMainWindow>

namespace Vorell {

void installWindowChrome(QWidget* window, QWidget* content) {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("windowRoot"));
  auto* backdrop = new SoftBackdrop;
  auto* band = new TitleBand;
  // A window manager's title bar already drags and zooms; only a window
  // without one needs the band to stand in for it.
  const bool ownTitleStrip = window->windowFlags().testFlag(Qt::FramelessWindowHint);
  band->setFixedHeight(ownTitleStrip ? titleBandHeight : 0);
  band->setVisible(ownTitleStrip);

  auto* grid = new QGridLayout(root);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // Back to front: the backdrop under both rows, the band, the content.
  grid->addWidget(backdrop, 0, 0, 2, 1);
  grid->addWidget(band, 0, 0);
  grid->addWidget(content, 1, 0);
  grid->setRowStretch(1, 1);
  band->raise();
  content->raise();

  if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
    mainWindow->setCentralWidget(root);
    return;
  }
  delete window->layout();
  auto* outer = new QGridLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(root, 0, 0);
}

}  // namespace Vorell
