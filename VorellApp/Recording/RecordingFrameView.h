#pragma once

#include "VorellApp/Capture/PictureDimming.h"
#include "VorellCore/Recording/RecordingFrame.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace Vorell {

// The recorded area marked on its screen, over the whole screen. While adjustable it dims
// everything outside the area and shows a border and eight handles, and the area is moved and
// resized with the mouse; once fixed it shows the border, and the countdown's number over the
// area while one runs. Its space is the screen's own: points from its top-left corner, y
// downwards, the space the session keeps the area in.
//
// It is drawn as a stack of pieces, from the bottom: the four dimmed strips, the border, the
// handles, the number. A change draws again only where a piece came or went.
class RecordingFrameView : public QWidget {
  Q_OBJECT

public:
  struct Drag {
    enum class Kind { moving, resizing };
    Kind kind = Kind::moving;
    // Moving: where the drag began and the area at that moment.
    QPointF from;
    QRectF original;
    // Resizing: the handle grabbed.
    RecordingFrame::Handle handle = RecordingFrame::Handle::topLeft;
  };

  // Where every piece stands and whether it shows.
  struct Layers {
    // A faint black over the whole screen, so that the window takes the mouse everywhere.
    bool rootShaded = false;
    // Above, below, left and right of the area.
    std::array<QRectF, 4> dimming;
    bool dimmingShown = false;
    // The area grown by the border's width: the line lies just outside the area.
    QRectF border;
    std::array<QRectF, 8> handles;
    bool handlesShown = false;
    QRectF countdown;
    bool countdownShown = false;
    friend bool operator==(const Layers&, const Layers&) = default;
  };

  static constexpr double borderWidth = 2;
  static constexpr double handleSide = 9;
  // A press this close to a handle, across and down, grabs it.
  static constexpr double grabDistance = 8;
  // The square around a handle that shows the resize cursor.
  static constexpr double handleCursorSide = 16;
  static constexpr double dimmingOpacity = 0.4;
  static constexpr double rootOpacity = 0.02;
  static constexpr double countdownPointSize = 140;
  // How far the number's shadow reaches beyond its glyphs.
  static constexpr double countdownShadowRadius = 8;
  static constexpr double countdownShadowOpacity = 0.8;

  // translucent: a compositing manager shows the screen through the window; otherwise the
  // still picture given later is drawn under the dimming.
  RecordingFrameView(const QSizeF& screenSize, const QRectF& region, bool translucent, QWidget* parent = nullptr);

  // Told the new area after every drag step.
  std::function<void(const QRectF&)> onChange;

  // Whoever changes these calls layoutFrameLayers afterwards.
  const QRectF& region() const { return region_; }
  void setRegion(const QRectF& region) { region_ = region; }
  bool isAdjustable() const { return adjustable_; }
  void setAdjustable(bool adjustable) { adjustable_ = adjustable; }
  const std::optional<int>& countdown() const { return countdown_; }
  void setCountdown(std::optional<int> number) { countdown_ = number; }

  // The screen as it was when the session began, drawn under the dimming when windows cannot
  // be see-through.
  void setStill(const QImage& picture);
  bool showsStill() const { return !translucent_ && !still_.isNull(); }
  bool isTranslucent() const { return translucent_; }

  // Places, shows or hides every piece for the area, the state and the number, and draws
  // again where something changed.
  void layoutFrameLayers();
  // The cursor for where the pointer is now (after the state or the area changed).
  void rebuildCursor();

  const Layers& layers() const { return layers_; }
  const std::optional<Drag>& drag() const { return drag_; }
  const std::optional<int>& countdownShown() const { return countdownShown_; }
  // How many pictures of numbers were rendered.
  int countdownRenders() const { return countdownRenders_; }
  // Where the last layout asked to be drawn again.
  const QRegion& lastChangedArea() const { return lastChangedArea_; }
  // The cursor over a point: resizing over a handle, moving over the area; none elsewhere
  // and whenever the frame is fixed.
  std::optional<Qt::CursorShape> cursorAt(const QPointF& point) const;
  // What must show of the window where it cannot be see-through and has no still picture
  // under it: the border, with the handles while adjustable, and the number.
  QRegion shownWithoutStill() const;

  // The mouse's work, for the events and for checks.
  void beginDrag(const QPointF& location);
  void dragFrame(const QPointF& location, bool shiftHeld);
  void endDrag();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Layers computeLayers() const;
  QRegion changedArea(const Layers& before, const Layers& after) const;
  QRectF countdownDrawn(const Layers& layers) const;
  bool renderCountdown(int number);

  QRectF region_;
  bool adjustable_ = true;
  std::optional<int> countdown_;
  bool translucent_;
  QImage still_;
  PictureDimming dimming_;
  Layers layers_;
  std::optional<Drag> drag_;
  std::optional<int> countdownShown_;
  QImage countdownPicture_;
  QSizeF countdownSize_;
  QPainterPath countdownGlyphs_;
  int countdownRenders_ = 0;
  QRegion lastChangedArea_;
};

}  // namespace Vorell
