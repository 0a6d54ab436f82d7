#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace Vorell {

// The application's own document windows, taken off the screen while a capture or a
// recording is made and brought back afterwards in their old stacking order.
// Main thread only.
class WindowsAside : public QObject {
  Q_OBJECT

public:
  WindowsAside();
  ~WindowsAside() override;

  // Hides the visible titled windows among `windows` (given front to back); windows
  // without a title bar, tool windows, popups and the own floating panels stay. While
  // windows are aside a second call changes nothing.
  void putAside(const std::vector<QWidget*>& windows);
  // Shows the windows aside again, the front one last so that it ends in front.
  void bringBack();
  // A window closed while aside stays closed.
  void forgetClosedWindow(QWidget* window);

  // The windows aside now, front to back.
  std::vector<QWidget*> windowsAside() const;
  bool holdsWindows() const { return !windowsAside().empty(); }

  // Whether a window is one that steps aside: a top-level, ordinary or dialog window
  // with a title bar, and not one of the application's floating panels.
  static bool stepsAside(const QWidget* window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void stopWatchingCloses();

  std::vector<QPointer<QWidget>> aside_;
  bool watchingCloses_ = false;
  // The close event being handed to its window by this filter, so it passes once.
  QEvent* closeBeingDelivered_ = nullptr;
};

}  // namespace Vorell
