#pragma once

#include <QWidget>

namespace Vorell {

// A colourful sheet: a soft gradient of the palette under a wash, a highlight
// over its upper half and a light outline.
class SheetFill : public QWidget {
  Q_OBJECT

public:
  explicit SheetFill(double cornerRadius, QWidget* parent = nullptr);

  double cornerRadius() const { return cornerRadius_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  double cornerRadius_;
};

}  // namespace Vorell
