#pragma once

#include <QImage>
#include <QWidget>

namespace Vorell {

class GlassPiece;

// The soft shadow a glass piece casts: a sibling just behind the piece that
// reaches past its outline and paints only outside it, so see-through glass is
// never darkened from below.
class GlassShadow : public QWidget {
  Q_OBJECT

public:
  explicit GlassShadow(GlassPiece* piece);

  // Takes the piece's place in its parent, size and stacking.
  void follow();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage shadowImage();

  GlassPiece* piece_;
  QImage cached_;
  QSize cachedSize_;
  double cachedRadius_ = -1;
};

}  // namespace Vorell
