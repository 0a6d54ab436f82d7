#pragma once

#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellCore/Placement/PopoverPlacement.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace Vorell {

class GlassPiece;

// A transient popover: a small window beside an anchor view that holds one
// content view at its fitting size on an opaque rounded face, with room around
// the face for its shadow. A press outside the face or Escape closes it; once
// closed it deletes itself with its content, so holders keep it in a QPointer.
class Popover : public QWidget {
  Q_OBJECT

public:
  static constexpr double cornerRadius = 10;
  // The room around the face, where its shadow falls.
  static constexpr int margin = 10;

  Popover(QWidget* content, const QSize& contentSize, QWidget* owner);

  QWidget* contentView() const { return content_; }
  QSize contentSize() const { return contentSize_; }
  QWidget* anchor() const { return anchor_; }
  PopoverEdge preferredEdge() const { return edge_; }
  // The face, which casts the shadow, and where it lies on the screen.
  GlassPiece* face() const { return face_; }
  QRect faceOnScreen() const;
  bool isTranslucent() const { return translucent_; }
  // The screen under the opaque form, taken each time it shows.
  const ScreenUnderlay& underlay() const { return underlay_; }

  // Shows it beside the anchor's bounds on the preferred edge, or on the
  // opposite one when only that one fits on the anchor's screen.
  void showRelativeTo(QWidget* anchor, PopoverEdge edge);

signals:
  // Sent once, as it closes for whatever reason.
  void closed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QRectF faceRect() const;
  // The opaque form without a picture of the screen: every pixel the face touches.
  void cutToFace();

  QPointer<QWidget> content_;
  GlassPiece* face_;
  QSize contentSize_;
  QPointer<QWidget> anchor_;
  PopoverEdge edge_ = PopoverEdge::maxY;
  bool translucent_;
  bool closedOnce_ = false;
  ScreenUnderlay underlay_;
};

// The one way the application opens a popover: the view's shared text colours
// give way to the popover's, the view is laid out at its fitting size and
// shown beside the anchor on the preferred edge. Returns the shown popover
// (none without a view or an anchor); callers hold it when they close it
// themselves.
Popover* showPopover(QWidget* view, QWidget* anchor, PopoverEdge edge);

// Swaps the shared primary, secondary and faint text colours (by identity) of
// the view and all views inside it, depth first, for the popover's own; any
// other colour stays.
void adoptPopoverTextColors(QWidget* view);

}  // namespace Vorell
