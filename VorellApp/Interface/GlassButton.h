#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellApp/Interface/SymbolImage.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace Vorell {

class GlassFill;
class GlassPiece;
class HoverWatcher;

// The application's button: a symbol, optionally words beside it, on its own
// glass. Layouts place `glass()`, never the button. 32 points high.
class GlassButton : public QAbstractButton {
  Q_OBJECT

public:
  // How far a disabled button's glass fades, and the stroke weight of a symbol
  // that stands out while enabled; read at each change of the enabled look.
  static double disabledGlassAlpha;
  static double standOutStrokeWeight;

  // An empty tool tip leaves the button without one.
  explicit GlassButton(const QString& toolTip, std::function<void()> action = {});

  GlassPiece* glass() const { return glass_; }
  GlassFill* fill() const { return fill_; }
  bool hasWords() const { return hasWords_; }
  const std::optional<NamedColor>& tint() const { return tint_; }
  const std::optional<std::string>& symbolShown() const { return symbolShown_; }
  HoverWatcher* hover() const { return hover_; }
  const std::optional<QString>& hoverTip() const { return hoverTip_; }
  bool tipsOnHover() const { return tipsOnHover_; }
  bool standsOutWhenEnabled() const { return standsOutWhenEnabled_; }
  void setStandsOutWhenEnabled(bool standsOut) { standsOutWhenEnabled_ = standsOut; }
  // The view the hover tip is placed next to (the whole captioned button when there is one).
  void setTipAnchor(QWidget* anchor);
  // Inside a popover the shared text colours give way to the popover's own.
  bool isInPopover() const { return inPopover_; }
  // Glass and symbol in the dark look (true) or the light one whatever the desktop's look, as a
  // button standing on a backdrop of known pixels needs; none follows the look.
  void setDarkLook(std::optional<bool> dark);
  const std::optional<bool>& darkLook() const { return darkLook_; }
  void setInPopover(bool inPopover);

  // Sets the whole face; called again whenever the face changes.
  virtual void configure(const std::string& symbol, const std::optional<std::string>& fallbackSymbol,
                         const std::optional<QString>& words, const std::optional<NamedColor>& tint,
                         const std::optional<NamedColor>& symbolColor, bool dimmed, bool symbolAfterWords);

  // Shows the tool tip as the application's hover tip from now on.
  GlassButton* useHoverTip();

  // What the face shows, for checks: the image (before tinting), the title and
  // where the image sits.
  enum class ImagePosition { only, leading, trailing };
  const std::optional<SymbolImage>& image() const { return image_; }
  const QString& title() const { return title_; }
  ImagePosition imagePosition() const { return imagePosition_; }
  QColor contentTintColor() const;
  QColor titleColor() const;
  const QFont& titleFont() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  void updateEnabledLook();
  void watchHover();
  void setImage(std::optional<SymbolImage> image);
  std::optional<SymbolImage> makeSymbol(const std::string& name, double strokeWeight) const;
  double contentWidth() const;
  // The colour in the look the button is drawn in.
  QColor shown(const NamedColor& color) const;

  GlassPiece* glass_;
  GlassFill* fill_;
  bool hasWords_ = false;
  std::optional<NamedColor> tint_;
  std::optional<std::string> symbolShown_;
  HoverWatcher* hover_ = nullptr;
  std::optional<QString> hoverTip_;
  QPointer<QWidget> tipAnchor_;
  bool standsOutWhenEnabled_ = false;
  bool tipsOnHover_ = false;

  std::optional<SymbolImage> image_;
  QString title_;
  ImagePosition imagePosition_ = ImagePosition::only;
  std::optional<NamedColor> symbolColor_;
  bool dimmed_ = false;
  bool movingToolTip_ = false;
  bool inPopover_ = false;
  std::optional<bool> darkLook_;
};

// Converts the tool tips of a whole view tree to hover tips, children first.
void useHoverTipsIn(QWidget* view);

}  // namespace Vorell
