#pragma once

#include <QRectF>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace VorellPlatform {
class PagePreparation;
}

namespace Vorell {

class OverlayView;

// The borderless window over one display that holds its overlay view. It stays above
// every other window: the window manager does not place or decorate it.
class OverlayWindow : public QWidget {
  Q_OBJECT

public:
  // translucent: a compositing manager runs, so the live screen shows through.
  OverlayWindow(const QRectF& frame, OverlayView* view, bool translucent);

  OverlayView* view() const;
  // Whether the window covers this frame the same way, so that it can serve another view.
  bool covers(const QRectF& frame, bool translucent) const;
  // The view of a new selection in place of the last one.
  void setView(OverlayView* view);
  // The view goes, with what it holds, on the next turn of the loop: it may be the one
  // whose event handler is running.
  void dropView();

  // Makes the native window, unseen, on the screen it covers.
  void makeNative();
  // Makes the native window and the memory its first frame is drawn into, and starts
  // giving that memory its pages on other threads; none when the memory is not a plain
  // picture. Until the preparation is over the window must not be resized.
  std::unique_ptr<VorellPlatform::PagePreparation> prepareFirstFrame();

private:
  QPointer<OverlayView> view_;
};

}  // namespace Vorell
