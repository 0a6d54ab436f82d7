#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace Vorell {

class GlassShadow;

// The glass surface under a group of controls: its one content view fills it,
// a soft shadow falls outside its rounded outline, and in a see-through window
// a translucent blur lies behind the content. The look is fixed when made.
class GlassPiece : public QWidget {
  Q_OBJECT

public:
  GlassPiece(bool clear, double cornerRadius, QWidget* parent = nullptr);
  ~GlassPiece() override;

  double cornerRadius() const { return cornerRadius_; }
  // Owners that change the radius call applyCornerRadius afterwards.
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  void applyCornerRadius();

  QWidget* contentView() const { return contentView_; }
  // The old content leaves, the new one fills the piece.
  void setContentView(QWidget* view);

  // Only glass buttons react to the pointer; the own look shows no difference.
  bool isInteractive() const { return interactive_; }
  void setInteractive(bool interactive) { interactive_ = interactive; }
  bool isClear() const { return clear_; }

  // The blur behind the content: made the first time the piece is in a
  // see-through window, kept from then on.
  QWidget* blur() const { return blur_; }

  // Dims the piece, its content and its shadow together.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);

  // The radius drawn now (clamped to the size) and the shadow's shapes in the
  // piece's coordinates: its outline, and the ring from the outline to 40 points out.
  double drawnCornerRadius() const;
  QPainterPath shadowPath() const;
  QPainterPath outsidePath() const;

  static constexpr double shadowReach = 40;

  // A piece hidden or shown before its window first shows gets no event for it; the shadow
  // follows all the same.
  void setVisible(bool visible) override;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  void movedToWindow();
  void followWithShadow();

  double cornerRadius_;
  bool clear_;
  bool interactive_ = false;
  double alpha_ = 1;
  QPointer<QWidget> contentView_;
  QPointer<QWidget> blur_;
  QPointer<GlassShadow> cast_;
};

}  // namespace Vorell
