#pragma once

#include <QImage>
#include <QRect>

#include <functional>
#include <optional>

class QPainter;
class QPainterPath;
class QRegion;

namespace Vorell {

// What the screen shows under a window that cannot be see-through, taken just
// before the window shows: drawn first, it lets the window round its corners and
// cast its shadow smoothly over the screen, as a compositing manager would.
class ScreenUnderlay {
public:
  // Takes the picture under the rectangle (global coordinates); false when the
  // display gives none, and then nothing is kept.
  bool take(const QRect& global);
  bool isTaken() const { return !picture_.isNull(); }
  // Where the picture was taken, in global coordinates.
  const QRect& place() const { return global_; }
  // The window moved while shown (a window manager placing it anew): the picture no
  // longer lies under it and is dropped. True when it was; the window is then cut
  // to its face instead.
  bool dropUnlessAt(const QRect& global);
  const QImage& picture() const { return picture_; }
  // Draws the picture at the window's origin.
  void paint(QPainter& painter) const;

private:
  QImage picture_;
  QRect global_;
};

// The screen's picture of a global rectangle as the display shows it now, parts
// off the screen left transparent; none where no display can be read.
std::optional<QImage> screenPictureUnder(const QRect& global);
// Stands in a picture of the screen for checks; none returns to the display.
using ScreenPictureSource = std::function<std::optional<QImage>(const QRect& global)>;
void setScreenPictureOverride(std::optional<ScreenPictureSource> source);

// The pixels a shape touches at all, each fully in: a window cut to it keeps
// the shape's whole antialiased edge, so the edge can be drawn in the shape's
// own colour instead of showing a dark fringe.
QRegion touchedPixels(const QPainterPath& shape, const QSize& size);
// The pixels of a picture that are not fully transparent.
QRegion touchedPixels(const QImage& picture);

}  // namespace Vorell
