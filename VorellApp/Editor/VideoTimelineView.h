#pragma once

#include "VorellCore/Video/VideoEdit.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

// The strip under the video: filmstrip, ruler, the chosen stretch with its handles, scissors
// marks where stretches were taken out, the hover line and the playhead. It holds only what its
// owner gives it and reports everything the user does through its callbacks. All geometry is in
// the view's own space with y growing upwards from the bottom edge (the ruler and the knob above
// the strip, the marks below it); painting and pointer positions are flipped once at the edge.
class VideoTimelineView : public QWidget {
  Q_OBJECT

public:
  using Stretch = VideoEdit::Stretch;
  enum class End { start, end };
  enum class Key { playPause, back, forward, markStart, markEnd, cut, clear, start, end };

  struct Pressed {
    double at = 0;
    double x = 0;
  };
  struct Choosing {
    double fixed = 0;
  };
  struct Holding {
    double offset = 0;
  };
  struct Adjusting {
    End end = End::start;
  };
  using Drag = std::variant<Pressed, Choosing, Holding, Adjusting>;

  struct HowTo {
    std::chrono::steady_clock::time_point since;
    bool moves = true;
  };

  // The cursor the view shows at a point.
  enum class Cursor { arrow, resizeLeftRight, closedHand, openHand, pointingHand, scissors };

  explicit VideoTimelineView(QWidget* parent = nullptr);
  ~VideoTimelineView() override;

  double length() const { return length_; }
  void setLength(double seconds);
  double position() const { return position_; }
  void setPosition(double seconds);
  const std::optional<Stretch>& selection() const { return selection_; }
  void setSelection(std::optional<Stretch> stretch);
  const std::vector<double>& marks() const { return marks_; }
  void setMarks(std::vector<double> marks);
  double aspect() const { return aspect_; }
  void setAspect(double aspect);
  const std::vector<std::optional<QImage>>& filmFrames() const { return filmFrames_; }
  void setFilmFrames(std::vector<std::optional<QImage>> frames);
  bool isEditable() const { return isEditable_; }
  void setEditable(bool editable);
  const std::optional<double>& hover() const { return hover_; }
  bool headIsHot() const { return headIsHot_; }
  const std::optional<Drag>& drag() const { return drag_; }
  const std::optional<HowTo>& howTo() const { return howTo_; }

  std::function<void(std::optional<double>)> onHover;
  std::function<void(double)> onScrub;
  std::function<void(std::optional<Stretch>)> onSelect;
  std::function<void(Key)> onKey;
  std::function<void()> onUndo;
  std::function<void()> onRedo;
  std::function<void(int)> onRestore;
  std::function<void(bool)> onHold;
  std::function<void()> onPress;
  std::function<void()> onResize;
  // Whether the desktop asks for less motion; read when a hint starts.
  std::function<bool()> reducesMotion;

  // Geometry, y up.
  QRectF stripRect() const;
  double xForTime(double time) const;
  double timeForX(double x) const;
  QRectF handleRect(End end, double x) const;
  QRectF handlePoint(End end) const;
  QRectF headRect() const;
  std::vector<QRectF> markRects() const;
  QRectF markRectNearest(double time) const;
  int filmstripFrameCount() const;
  // The knob's outline in a rectangle.
  static QPainterPath knobPath(const QRectF& rect);

  // Hit tests, y up.
  bool inKnobZone(QPointF point) const;
  std::optional<End> endAt(QPointF point) const;
  std::optional<int> markAt(QPointF point) const;
  Cursor cursorAt(QPointF point) const;
  std::optional<QString> toolTipText(QPointF point) const;
  // The rectangles that carry tool tips now (marks, then the two handles).
  const std::vector<QRectF>& toolTipRects() const { return toolTipRects_; }
  void updateToolTips();

  bool wantsHowTo() const;
  bool isShowingHowTo() const { return howTo_.has_value(); }
  void showHowTo();
  void dismissHowTo();

  // A point of the view in y-up space from one in widget (y-down) space, and back.
  QPointF upFromWidget(QPointF point) const;
  QRectF widgetFromUp(const QRectF& rect) const;

public slots:
  void undo();
  void redo();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void press(QPointF point, int clickCount);
  void dragTo(QPointF point);
  void release(QPointF point);
  void setHover(std::optional<double> x);
  void setHeadIsHot(bool hot);
  void startHolding(double offset);
  void scrub(double x);
  void adjust(End end, double time);
  void endDrag(QPointF point);
  void clearSelectionReporting();
  void applyCursor(Cursor cursor);
  double snapTolerance() const;
  std::pair<double, double> stretchEnds() const;

  void drawFilmstrip(QPainter& painter, const QRectF& strip) const;
  void drawRuler(QPainter& painter, const QRectF& strip) const;
  void drawSelection(QPainter& painter, const QRectF& strip) const;
  void drawHowToStroke(QPainter& painter, const QRectF& strip) const;
  void drawHowToCaption(QPainter& painter, const QRectF& strip) const;
  void drawScissors(QPainter& painter, QPointF centre, const QColor& color, bool bold) const;
  void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QPointF upOrigin) const;

  double length_ = 0;
  double position_ = 0;
  std::optional<Stretch> selection_;
  std::vector<double> marks_;
  double aspect_ = 16.0 / 9.0;
  std::vector<std::optional<QImage>> filmFrames_;
  bool isEditable_ = true;
  std::optional<double> hover_;
  bool headIsHot_ = false;
  std::optional<Drag> drag_;
  std::optional<HowTo> howTo_;
  QTimer howToTimer_;
  std::vector<QRectF> toolTipRects_;
  bool registeredKeepClear_ = false;
};

}  // namespace Vorell
