#pragma once

#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/SymbolImage.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace Vorell {

// A small info symbol in the accent colour that explains a setting in a
// popover below it when pressed.
class InfoButton : public QAbstractButton {
  Q_OBJECT

public:
  explicit InfoButton(const QString& explanation, QWidget* parent = nullptr);

  const QString& explanation() const { return explanation_; }
  const std::optional<SymbolImage>& image() const { return image_; }
  // The explanation's popover while it is open.
  Popover* popover() const { return popover_; }

  // Opens the explanation below the button.
  void showExplanation();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString explanation_;
  std::optional<SymbolImage> image_;
  QPointer<Popover> popover_;
};

// The explanation as a popover shows it: wrapped text at most 260 points wide,
// 16 points in from every side of the returned view.
QWidget* explanationLabel(const QString& text);

}  // namespace Vorell
