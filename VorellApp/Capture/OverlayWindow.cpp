#include "VorellApp/Capture/OverlayWindow.h"

#include "VorellApp/Capture/OverlayView.h"

namespace Vorell {

OverlayWindow::OverlayWindow(const QRectF& frame, OverlayView* view, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint),
      view_(view) {
  setObjectName(QStringLiteral("selectionOverlayWindow-%1").arg(view->display().id));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  // Without a compositing manager a translucent window would show black, so the
  // view then paints the display's picture under the dimming instead.
  setAttribute(Qt::WA_TranslucentBackground, translucent);
  setAttribute(Qt::WA_NoSystemBackground, translucent);
  setGeometry(frame.toAlignedRect());
  view->setParent(this);
  view->setGeometry(0, 0, width(), height());
  setFocusProxy(view);
}

}  // namespace Vorell
