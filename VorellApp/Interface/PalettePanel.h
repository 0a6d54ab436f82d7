#pragma once

#include "VorellCore/Marks/RGBAColor.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;

namespace Vorell {

class ColorSwatch;
class GlassField;

// The content of the colour row's palette: the colours used lately, the fixed grid and,
// where typing is allowed, a field for a colour code with a live preview. It reports a
// picked colour and leaves remembering it to its owner.
class PalettePanel : public QWidget {
  Q_OBJECT

public:
  PalettePanel(const std::vector<RGBAColor>& recent, const std::optional<RGBAColor>& custom, bool typing,
               std::function<void(const RGBAColor&)> choose, QWidget* parent = nullptr);

  std::function<void(const RGBAColor&)> onChoose;

  ColorSwatch* preview() const { return preview_; }
  // None when the panel offers no typing.
  GlassField* codeField() const { return codeField_; }

  static constexpr double swatchSide = 24;
  static constexpr double previewSide = 22;

private:
  QLabel* sectionTitle(const QString& text);
  void addSwatchRow(QBoxLayout* column, const std::vector<RGBAColor>& colors, const std::optional<RGBAColor>& custom,
                    const QString& objectName);
  void codeChanged();
  void codeCommitted();
  void swatchPressed(const ColorSwatch* swatch);

  ColorSwatch* preview_;
  GlassField* codeField_ = nullptr;
};

}  // namespace Vorell
