#pragma once

#include "VorellApp/Interface/GlassPainting.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace Vorell {

class GlassPiece;

// The soft shadow a glass piece casts: a widget just behind the piece that
// reaches past its outline and paints only outside it, so see-through glass is
// never darkened from below. It lives in the nearest ancestor with room for
// it, so that a parent as tight as the piece does not cut it off.
class GlassShadow : public QWidget {
  Q_OBJECT

public:
  explicit GlassShadow(GlassPiece* piece);

  // Takes the piece's place in the roomy ancestor, size and stacking.
  void follow();

  // How far the visible shadow reaches past the outline on each side.
  static QMargins visibleReach();

  // For checks: whether the shadow's picture is kept for the next paint, and its bytes.
  bool holdsPicture() const { return !cached_.isNull(); }
  qsizetype heldBytes() const { return cached_.bytes(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  const GlassPainting::StretchedShadow& shadow();
  // The nearest ancestor (the window at the latest) that holds the visible
  // shadow, and the piece's rectangle in its coordinates.
  QWidget* roomyHost(QRect& pieceRect) const;
  // The shadow moves along with every ancestor between the piece and its window.
  void watchAncestors();

  GlassPiece* piece_;
  std::vector<QPointer<QWidget>> watched_;
  GlassPainting::StretchedShadow cached_;
  QSize cachedSize_;
  double cachedRadius_ = -1;
};

}  // namespace Vorell
