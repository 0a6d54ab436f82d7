#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRgb>
#include <QSize>

class QPainter;
class QRegion;
class QWidget;

namespace Vorell {

// What a window draws under a view whose contents move over still glass (a scrolled grid over
// the window's backdrop and fills): kept once per size and look, so that the view draws itself
// opaque and a scrolled frame repaints the view alone instead of every widget under it.
// The view paints the kept picture first in each of its paint events.
class StillBackdrop {
public:
  // Marks the view as painting all of its pixels.
  explicit StillBackdrop(QWidget* view);
  ~StillBackdrop();
  StillBackdrop(const StillBackdrop&) = delete;
  StillBackdrop& operator=(const StillBackdrop&) = delete;

  // Draws what lies under the region of the view, made anew when the window's size, the view's
  // place or size, the screen's scale or the look changed since it was kept.
  void paint(QPainter& painter, const QRegion& region);
  // Drops the kept picture, for a change of look that leaves the sizes as they were.
  void forget();
  bool isKept() const { return !kept_.isNull(); }

  // The pixels the view's window paints under the view, the view and everything stacked over it
  // left out, at the view's size and the screen's scale.
  static QImage paintedBeneath(const QWidget& view);

  // The part of a region of a widget that no view keeping its backdrop covers from above. Qt
  // leaves out what an opaque child covers, but paints a widget stacked under an opaque view's
  // ancestors (the window's backdrop, a glass shadow) wherever anything in the view changed;
  // such a widget paints only this part.
  static QRegion uncovered(const QWidget& beneath, const QRegion& region);

private:
  struct Look {
    QSize windowSize;
    QRect place;
    double ratio = 0;
    int appearance = 0;
    QRgb windowColour = 0;
    bool operator==(const Look&) const = default;
  };
  Look currentLook() const;

  QPointer<QWidget> view_;
  QImage kept_;
  Look keptLook_;
};

}  // namespace Vorell
