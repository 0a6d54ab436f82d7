#pragma once

#include <QLabel>

namespace Vorell {

// A one-line label that cuts its text with an ellipsis (at the tail unless told otherwise) when
// it is narrower than the text, instead of clipping it.
class ElidedLabel : public QLabel {
  Q_OBJECT

public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  // A path keeps its start and its name when cut in the middle.
  void setElideMode(Qt::TextElideMode mode);

  // The text as drawn at the present width.
  QString shownText() const;

  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Qt::TextElideMode mode_ = Qt::ElideRight;
};

}  // namespace Vorell
