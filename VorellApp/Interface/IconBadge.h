#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellApp/Interface/SymbolImage.h"

#include <QWidget>

#include <optional>
#include <string>

namespace Vorell {

// A coloured rounded square with a white symbol: the icon of settings rows and welcome pages.
class IconBadge : public QWidget {
  Q_OBJECT

public:
  IconBadge(const std::string& symbol, const NamedColor& color, double size, QWidget* parent = nullptr);

  double cornerRadius() const { return size_ * 7 / 26; }
  double glyphSize() const { return size_ * 12 / 26; }
  // None when neither own art nor the icon theme has the symbol.
  const std::optional<SymbolImage>& image() const { return image_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  NamedColor color_;
  double size_;
  std::optional<SymbolImage> image_;
};

}  // namespace Vorell
