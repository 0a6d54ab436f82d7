#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace Vorell {

class RecordingFrameView;

// The window that marks the recorded area over one whole screen, holding its frame view. It
// never takes the keyboard, stays above ordinary windows and is one of the application's own
// panels, so captures and recordings leave it out. It is made once per session and only ever
// shown, hidden and switched between taking the mouse and letting it through.
//
// Through a compositing manager the window is see-through. Without one, the screen as it
// was when the session began is drawn under the dimming while the area can be changed;
// once fixed, the window is cut to its border and number, so the live screen shows around
// them.
class RecordingFrameOverlay {
public:
  // still: the screen's picture, used only when the window cannot be see-through.
  RecordingFrameOverlay(QScreen* screen, const QRectF& area, bool translucent, const std::optional<QImage>& still);
  ~RecordingFrameOverlay();
  RecordingFrameOverlay(const RecordingFrameOverlay&) = delete;
  RecordingFrameOverlay& operator=(const RecordingFrameOverlay&) = delete;

  QWidget* window() const { return window_.get(); }
  RecordingFrameView* view() const { return view_; }

  // The window takes the mouse, or lets every press through to what lies below by an empty
  // input shape; the window stays as it is.
  void setTakesMouse(bool takes);
  bool takesMouse() const { return takesMouse_; }
  // After the view was laid out: a window that cannot be see-through is cut to what must
  // show of it.
  void refreshShape();

  // Shown above the other windows without taking the keyboard, and hidden.
  void bringToFront();
  void takeOffScreen();

private:
  std::unique_ptr<QWidget> window_;
  RecordingFrameView* view_;
  bool takesMouse_ = true;
};

}  // namespace Vorell
