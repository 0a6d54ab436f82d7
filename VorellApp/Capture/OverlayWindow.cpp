#include "VorellApp/Capture/OverlayWindow.h"

#include "VorellApp/Capture/OverlayView.h"
#include "VorellPlatform/Process/PageFaults.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace Vorell {

OverlayWindow::OverlayWindow(const QRectF& frame, OverlayView* view, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                           Qt::NoDropShadowWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  // Without a compositing manager a translucent window would show black, so the
  // view then paints the display's picture under the dimming instead.
  setAttribute(Qt::WA_TranslucentBackground, translucent);
  setAttribute(Qt::WA_NoSystemBackground, translucent);
  setGeometry(frame.toAlignedRect());
  setView(view);
}

// Defined here, where the view is a complete type: QPointer needs it.
OverlayView* OverlayWindow::view() const {
  return view_;
}

bool OverlayWindow::covers(const QRectF& frame, bool translucent) const {
  if (geometry() != frame.toAlignedRect() || testAttribute(Qt::WA_TranslucentBackground) != translucent) return false;
  // A screen put in place of another at the same place is a new one.
  const QScreen* under = QGuiApplication::screenAt(geometry().center());
  return under == nullptr || under == screen();
}

void OverlayWindow::setView(OverlayView* view) {
  if (view_ != view) dropView();
  view_ = view;
  setObjectName(QStringLiteral("selectionOverlayWindow-%1").arg(view->display().id));
  view->setParent(this);
  view->setGeometry(0, 0, width(), height());
  view->show();
  setFocusProxy(view);
}

void OverlayWindow::makeNative() {
  if (testAttribute(Qt::WA_WState_Created)) return;
  // Made before it shows, the native window would go to the primary screen; it belongs to
  // the screen it covers.
  if (QScreen* screen = QGuiApplication::screenAt(geometry().center())) setScreen(screen);
  winId();
}

void OverlayWindow::dropView() {
  if (!view_) return;
  setFocusProxy(nullptr);
  view_->hide();
  view_->deleteLater();
  view_ = nullptr;
}

std::unique_ptr<VorellPlatform::PagePreparation> OverlayWindow::prepareFirstFrame() {
  // A screen-sized drawing memory is new with every overlay, and touching its pages for
  // the first time costs more than drawing the frame.
  constexpr int helpers = 2;
  makeNative();
  QBackingStore* store = backingStore();
  if (store == nullptr) return nullptr;
  store->resize(size());
  QPaintDevice* device = store->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  return std::make_unique<VorellPlatform::PagePreparation>(const_cast<uchar*>(image->constBits()),
                                                           static_cast<std::size_t>(image->sizeInBytes()), helpers);
}

}  // namespace Vorell
