#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace Vorell {

// What a document view tells the scroll view that shows it magnified: its size in
// document points, and how it places itself once the scroll view has worked out where
// its frame lies on screen (a view that draws outside its frame grows its own geometry).
class ZoomedDocument {
public:
  virtual ~ZoomedDocument() = default;
  virtual QSizeF documentSize() const = 0;
  // `onScreen` is the document's frame in the viewport's pixels at `magnification`.
  virtual void placeAt(const QRect& onScreen, double magnification) = 0;
};

// A scroll view that magnifies its document from 0.05 to 8 times. Its bounds origin is in
// document points; the visible rectangle is centred for a small document and may be pulled
// until a large one's edge reaches the middle. The scroll wheel zooms about the pointer
// when the owner's `wheelZooms` says so, and a pinch zooms where the window system
// delivers one. Plain widgets are shown at their size hint and resized with the zoom.
class ZoomingScrollView : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit ZoomingScrollView(QWidget* parent = nullptr);

  // Whether a wheel event zooms instead of scrolling: its modifiers and whether it is a
  // trackpad gesture (precise deltas with a scroll phase).
  std::function<bool(Qt::KeyboardModifiers modifiers, bool isGesture)> wheelZooms;
  // The zoom step per wheel notch in percent; 10 when not set.
  std::function<int()> wheelStep;
  // Called after every wheel zoom.
  std::function<void()> onZoom;

  // Shows the view as the document (none removes it); the scroll view takes it over.
  void setDocumentView(QWidget* view);
  QWidget* documentView() const { return document_; }
  // The document's frame in document points, origin zero; none without a document.
  std::optional<QRectF> documentFrame() const;
  // Lays the document out again after its size changed.
  void documentSizeChanged();

  double magnification() const { return magnification_; }
  // Sets the magnification, limited to 0.05 … 8, keeping `centre` (document points)
  // where it is on screen.
  void setMagnification(double magnification, const QPointF& centre);
  // The same about the middle of the visible area.
  void setMagnification(double magnification);

  // The visible rectangle in document points, and its middle.
  QRectF clipBounds() const;
  QPointF visibleMiddle() const { return clipBounds().center(); }
  // Scrolls so that the visible rectangle starts at `origin` (document points), as far as
  // the centring allows.
  void scrollToOrigin(const QPointF& origin);
  // A point of the viewport in document points.
  QPointF documentPoint(const QPointF& viewportPoint) const;

  // The wheel's new magnification for an event, or none when the event scrolls.
  // Exposed for the wheel tests: Qt cannot synthesise pixel deltas with phases.
  struct WheelInput {
    QPointF position;  // in the viewport
    QPoint pixelDelta;
    QPoint angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    Qt::KeyboardModifiers modifiers;
  };
  enum class WheelOutcome { zoomed, dropped, scrolls };
  WheelOutcome applyWheel(const WheelInput& input);

signals:
  // The visible rectangle moved or was magnified.
  void boundsChanged();
  // A pinch ended.
  void magnificationEnded();

protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

private:
  QSizeF viewportPoints() const;
  void constrainAndLayout();
  void layoutDocument();
  void syncScrollBars();

  QPointer<QWidget> document_;
  double magnification_ = 1;
  QPointF origin_;
  bool syncing_ = false;
};

}  // namespace Vorell
