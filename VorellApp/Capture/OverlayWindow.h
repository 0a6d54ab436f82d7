#pragma once

#include <QRectF>
#include <QWidget>

namespace Vorell {

class OverlayView;

// The borderless window over one display that holds its overlay view. It stays above
// every other window: the window manager does not place or decorate it.
class OverlayWindow : public QWidget {
  Q_OBJECT

public:
  // translucent: a compositing manager runs, so the live screen shows through.
  OverlayWindow(const QRectF& frame, OverlayView* view, bool translucent);

  OverlayView* view() const { return view_; }

private:
  OverlayView* view_;
};

}  // namespace Vorell
