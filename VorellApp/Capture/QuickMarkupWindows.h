#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace Vorell {

class CanvasView;

// The quick mark-up sheet's windows, in their order: a shade dimming every screen, the outline
// around the picture, the window that holds the canvas over the picture, and the tool bar's
// window. They are made once, hidden and shown again as a whole, and deleted with this.
// Main thread only.
class QuickMarkupWindows {
public:
  // `place` is the picture's rectangle in the window system's space (points, y upward).
  explicit QuickMarkupWindows(const QRectF& place);
  ~QuickMarkupWindows();
  QuickMarkupWindows(const QuickMarkupWindows&) = delete;
  QuickMarkupWindows& operator=(const QuickMarkupWindows&) = delete;

  bool empty() const { return windows_.empty(); }
  // Shows the shades (each screen pictured first when nothing can show through them) and the
  // outline, and makes the canvas window around the canvas and then the tool bar's window.
  void build(CanvasView* canvas, bool translucent,
             const std::function<std::optional<QImage>(const QRectF&)>& pictureOfScreen,
             const std::function<QWidget*()>& makeToolbar);
  // Shows the canvas window with the keyboard, `comeForward` run before it takes it, and the
  // tool bar's window above it.
  void show(CanvasView* canvas, const std::function<void()>& comeForward);

  std::vector<QWidget*> all() const;
  QWidget* toolbarWindow() const;
  QWidget* canvasWindow() const;
  std::vector<QPointer<QWidget>> visible() const;
  void takeOffScreen();
  // Shows the windows again; when the canvas window is among them it takes the keyboard back.
  void showAgain(const std::vector<QPointer<QWidget>>& windows, CanvasView* canvas);

private:
  QRect outlineOnScreens() const;

  QRectF place_;
  std::vector<QPointer<QWidget>> windows_;
};

}  // namespace Vorell
