#pragma once

#include "VorellCore/Capture/OverlayLayout.h"
#include "VorellCore/Capture/OverlayState.h"

#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace Vorell {

// The look of one display's overlay: the screen dimmed around the chosen area, its
// outline, guides through the pointer, the magnifier and the readout box. apply only
// works out where things go; paint draws them. The readout is drawn into a picture
// only when its text changes.
class OverlayAppearance {
public:
  // How dark the black over everything outside the chosen area is.
  static constexpr double dimmingOpacity = 0.5;

  OverlayAppearance(const QSizeF& size, double scale);

  // Gives the area that must be drawn again (the whole view after a new picture or size).
  QRegion apply(const OverlayState& state);
  // The picture of the whole display taken when the screen froze, or drawn under the
  // dimming where translucent windows cannot show the live screen; it is also what
  // the magnifier enlarges.
  void showFrozen(const QImage& picture);
  // The picture of the whole display for the magnifier only.
  void showMagnified(const QImage& picture);
  void setSize(const QSizeF& size);

  // Draws the part of the view within area.
  void paint(QPainter& painter, const QRegion& area) const;

  const OverlayState& state() const { return state_; }
  const OverlayLayout& layout() const { return layout_; }
  const QSizeF& size() const { return size_; }
  double scale() const { return scale_; }
  bool showsFrozen() const { return !frozen_.isNull(); }
  bool hasMagnifiedPicture() const { return !magnified_.isNull(); }
  const std::optional<QString>& readoutString() const { return readoutString_; }
  const QSizeF& readoutTextSize() const { return readoutTextSize_; }
  // How often a readout text was drawn into its picture.
  int readoutDrawings() const { return readoutDrawings_; }

private:
  void drawReadout(const QString& text);
  void paintMagnifier(QPainter& painter) const;
  // Writes the guides within area straight over the frozen picture's pixels written dimmed
  // into the painter's image; false, with nothing written, where they do not lie on whole
  // device pixels.
  bool writeGuides(QPainter& painter, const QRegion& area) const;

  QSizeF size_;
  double scale_;
  OverlayState state_;
  OverlayLayout layout_;
  bool wholeChanged_ = true;
  QImage frozen_;
  QImage magnified_;
  QImage readoutPicture_;
  std::optional<QString> readoutString_;
  QSizeF readoutTextSize_;
  int readoutDrawings_ = 0;
};

}  // namespace Vorell
