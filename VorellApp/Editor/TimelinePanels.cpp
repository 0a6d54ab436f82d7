/*
 * Positions floating panels over the timeline and keeps them beside its window. The tie is a
 * follower object, a named child of the panel that filters the window's events; its presence is
 * the only record of the tie, so hiding a panel through here deletes it.
 */
#include "VorellApp/Editor/TimelinePanels.h"

#include "VorellApp/Editor/VideoTimelineView.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace Vorell {

namespace {

const char* const followerName = "vorellPanelFollower";

// Moves its panel by as much as the followed window moved.
class PanelFollower : public QObject {
public:
  PanelFollower(QWidget* panel, QWidget* window) : QObject(panel), panel_(panel), window_(window) {
    setObjectName(QLatin1String(followerName));
    last_ = window->pos();
    window->installEventFilter(this);
  }
  ~PanelFollower() override {
    if (window_) window_->removeEventFilter(this);
  }
  QWidget* window() const { return window_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Move && panel_) {
      const QPoint now = window_->pos();
      // Moves by the difference, keeping the panel's offset: a window going from (100, 100) to
      // (130, 90) shifts it by (30, -10).
      panel_->move(panel_->pos() + (now - last_));
      last_ = now;
    } else if (watched == window_ && event->type() == QEvent::Hide && panel_) {
      // The follower stays, so the tie outlives the window's hiding.
      panel_->hide();
    }
    return false;
  }

private:
  QPointer<QWidget> panel_;
  QPointer<QWidget> window_;
  QPoint last_;
};

PanelFollower* followerOf(const QWidget* panel) {
  return panel->findChild<PanelFollower*>(QLatin1String(followerName), Qt::FindDirectChildrenOnly);
}

}  // namespace

void placeAboveTimeline(QWidget* panel, VideoTimelineView* timeline, double x) {
  QWidget* window = timeline->window();
  if (!window || !window->isVisible() || !panel) return;
  // The timeline's top edge at that x, on the screen (y down).
  const QPoint point = timeline->mapToGlobal(QPointF(x, 0)).toPoint();
  const QRect client = window->geometry();
  const int width = panel->width();
  // For a window spanning 100 to 899 and a panel 200 wide, left stays within 94 and 706. The inner
  // max keeps the upper bound from falling below the lower one when the panel is wider than the
  // window, which std::clamp requires.
  const int left =
      std::clamp(point.x() - width / 2, client.left() - 6, std::max(client.left() - 6, client.right() + 1 - width + 6));
  const int top = point.y() + 6 - panel->height();
  auto* follower = followerOf(panel);
  // A follower of another window would go on moving the panel with that one.
  if (follower && follower->window() != window) {
    delete follower;
    follower = nullptr;
  }
  panel->move(left, top);
  if (!follower) {
    new PanelFollower(panel, window);
    // Forces the native window into being; windowHandle() may be null before that, and the
    // transient parent could not be set.
    panel->winId();
    if (panel->windowHandle() && window->windowHandle()) {
      panel->windowHandle()->setTransientParent(window->windowHandle());
    }
  }
  if (!panel->isVisible()) panel->show();
  panel->raise();
}

void hideTimelinePanel(QWidget* panel) {
  if (!panel) return;
  delete followerOf(panel);
  panel->hide();
}

QWidget* followedWindow(const QWidget* panel) {
  const auto* follower = followerOf(panel);
  return follower ? follower->window() : nullptr;
}

}  // namespace Vorell
