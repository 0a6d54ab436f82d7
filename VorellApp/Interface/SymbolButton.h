#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellApp/Interface/SymbolImage.h"

#include <QToolButton>

#include <functional>
#include <optional>
#include <string>

namespace Vorell {

// A borderless symbol, optionally with words beside it, that calls a closure when pressed.
class SymbolButton : public QToolButton {
  Q_OBJECT

public:
  SymbolButton(const std::string& symbol, const std::optional<QString>& words, const std::optional<NamedColor>& color,
               const QString& tip, double size, double weight, std::function<void()> handler,
               QWidget* parent = nullptr);

  const std::optional<SymbolImage>& image() const { return image_; }

protected:
  bool event(QEvent* event) override;

private:
  // The symbol tinted in the colour as it is in the desktop's look now.
  void tintSymbol();

  std::function<void()> handler_;
  std::optional<SymbolImage> image_;
  // Kept by the button: its words hold the colour's address.
  std::optional<NamedColor> color_;
};

}  // namespace Vorell
