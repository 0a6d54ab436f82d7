#pragma once

#include "VorellApp/Interface/ScreenUnderlay.h"

#include <QObject>
#include <QPointer>
#include <QRegion>

class QWidget;

namespace Vorell {

// Without a compositing manager a floating window cannot be see-through: it would stand on a
// black box, and what its pieces no longer cover (a fold, a hover that ended) would keep old
// pixels. This cuts the window to the pixels its pieces paint, looked at again after every
// paint, and draws the screen as it was when the window showed under the pieces' soft edges.
// Once the window leaves that place, edges that are barely painted are left out instead, so
// no dark fringe shows. Does nothing where windows can be see-through.
class PaintedCut : public QObject {
public:
  explicit PaintedCut(QWidget* window);

  // The window's pixels left showing (from its top-left corner, in native pixels); none
  // before the first cut.
  const QRegion& shown() const { return shown_; }
  bool hasScreenUnderneath() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void cutSoon();
  void cut();

  QPointer<QWidget> window_;
  ScreenUnderlay underlay_;
  QRegion shown_;
  bool rendering_ = false;
  bool cutPending_ = false;
};

}  // namespace Vorell
