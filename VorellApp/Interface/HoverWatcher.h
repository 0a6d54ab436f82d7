#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace Vorell {

// Watches the pointer entering and leaving one view and asks the shared hover
// tip to show or hide. It lives as long as the view (it is the view's child)
// and holds the view weakly.
class HoverWatcher : public QObject {
  Q_OBJECT

public:
  explicit HoverWatcher(QWidget* view);

  std::optional<QString> words;
  // Where the tip goes; the watched view when none.
  QPointer<QWidget> anchor;
  QWidget* view() const { return view_; }

  // Starts watching (the tracking area); until then the watcher is idle.
  void watch();
  bool isWatching() const { return watching_; }

  void entered();
  void exited();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QWidget> view_;
  bool watching_ = false;
};

// Turns a view's tool tip into a hover tip: the system tip no longer shows and
// the text becomes the view's accessible description. A view without a tool
// tip is left alone, so a second call does nothing.
void useHoverTipOn(QWidget* view);

// The watcher attached to a view by useHoverTipOn, if any.
HoverWatcher* hoverWatcherOf(const QWidget* view);

}  // namespace Vorell
