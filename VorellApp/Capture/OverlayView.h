#pragma once

#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/ElementCandidate.h"
#include "VorellApp/Capture/OverlayAppearance.h"
#include "VorellCore/Capture/WindowSnapshot.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Vorell {

class ElementLocator;

// One display's part of an open selection. A press and drag gives an area, a click the
// window (or window part) under the pointer, F the whole display, Esc nothing. It
// reports the choice once through its finishing receiver and draws through its
// OverlayAppearance. Its space is the display's own: points, top-left origin.
class OverlayView : public QWidget {
  Q_OBJECT

public:
  using Finish = std::function<void(std::optional<CaptureTarget>)>;

  // What lies under the pointer: a whole window, or a part of it (a global rectangle), and the
  // place in the view the lookup that found the part was asked at.
  struct Hover {
    WindowSnapshot window;
    std::optional<QRectF> part;
    std::optional<QPointF> lookedUpAt;
    friend bool operator==(const Hover&, const Hover&) = default;
  };

  // ownPID is the process whose windows are never picked (-1 picks from every one).
  // locator may be null: then only whole windows are offered.
  OverlayView(const Display& display, std::vector<WindowSnapshot> windows, std::int32_t ownPID, ElementLocator* locator,
              bool showsMagnifier, bool offersMenus, Finish onFinish, QWidget* parent = nullptr);

  // Keys go to the overlay's window while the keyboard is held, so the magnifier key
  // reaches the view instead of a global shortcut; the overlay handles it.
  void setToggleMagnifier(std::function<void()> toggle) { toggleMagnifier_ = std::move(toggle); }
  // F chooses through this when set; otherwise this view's own display.
  void setWholeScreenKey(std::function<void()> choose) { wholeScreenKey_ = std::move(choose); }
  // Told when the pointer comes onto this view, so the keyboard can follow it.
  void setPointerEntered(std::function<void()> entered) { pointerEntered_ = std::move(entered); }

  // Where the server put the pointer with its events of one time, in root pixels with
  // their fraction; Qt's own event places are whole native pixels, which at scale 2 skip
  // every other pixel.
  using ExactPointer = std::function<std::vector<QPointF>(unsigned long time)>;
  void setExactPointer(ExactPointer exact) { exactPointer_ = std::move(exact); }

  void setPointer(std::optional<QPointF> pointer) { pointer_ = pointer; }
  void setShowsMagnifier(bool shows);
  void updateHover();
  void render();

  const Display& display() const { return display_; }
  OverlayAppearance& picture() { return picture_; }
  const OverlayAppearance& picture() const { return picture_; }
  const std::optional<Hover>& hover() const { return hover_; }
  const std::optional<QPointF>& pointer() const { return pointer_; }
  bool showsMagnifier() const { return showsMagnifier_; }
  bool lookupInFlight() const { return lookupInFlight_; }
  bool lookupWanted() const { return lookupWanted_; }
  // A click that waits for the lookup at its place before it chooses.
  const std::optional<QPointF>& pendingClick() const { return pendingClick_; }
  int beeps() const { return beeps_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool inside(const QPointF& location) const;
  QPointF exactLocation(const QMouseEvent& event) const;
  void takePointer(const QPointF& location, Qt::KeyboardModifiers modifiers);
  std::optional<WindowSnapshot> windowUnderPointer() const;
  std::optional<WindowSnapshot> windowAt(const QPointF& location) const;
  std::optional<QRectF> snappedInView(const QRectF& global) const;
  void requestPartLookup();
  void lookupFinished(const WindowSnapshot& requested, const QPointF& askedAt,
                      const std::vector<ElementCandidate>& candidates);
  void click();
  void choosePart(const WindowSnapshot& window, std::optional<QRectF> part);
  void finish(std::optional<CaptureTarget> answer);
  void beep();

  Display display_;
  std::vector<WindowSnapshot> windows_;
  std::int32_t ownPID_;
  Finish onFinish_;
  OverlayAppearance picture_;
  ElementLocator* locator_;
  bool offersMenus_;
  std::optional<QPointF> dragStart_;
  std::optional<QPointF> dragCurrent_;
  std::optional<QPointF> pointer_;
  std::optional<Hover> hover_;
  bool wholeWindowOnly_ = false;
  bool lookupInFlight_ = false;
  bool lookupWanted_ = false;
  std::optional<QPointF> pendingClick_;
  bool showsMagnifier_;
  int beeps_ = 0;
  std::function<void()> toggleMagnifier_;
  std::function<void()> wholeScreenKey_;
  std::function<void()> pointerEntered_;
  ExactPointer exactPointer_;
};

}  // namespace Vorell
