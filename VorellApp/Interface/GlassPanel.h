#pragma once

#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellCore/Interface/NamedColor.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace Vorell {

// A borderless floating panel of glass (notices, hover tips, small hints): the
// glass lies `margin` points inside the panel on every side. It never takes
// the keyboard or the mouse and stays above ordinary windows.
class GlassPanel : public QWidget {
  Q_OBJECT

public:
  static constexpr int margin = 10;

  GlassPanel();

  GlassPiece* glass() const { return glass_; }
  void setGlass(GlassPiece* glass);
  // See-through with the shadow in the margin, or the opaque form when the
  // display cannot show see-through windows.
  bool isTranslucent() const { return translucent_; }
  // The fill colour drawn at full strength under the glass in the opaque form.
  void setOpaqueBase(const NamedColor& color) { opaqueBase_ = color; }
  // Shapes the opaque form's window: the whole panel over the screen's picture
  // when one was taken as it showed, else cut to every pixel the glass touches.
  void shapeToGlass();
  // The screen under the opaque form, taken each time it shows.
  const ScreenUnderlay& underlay() const { return underlay_; }
  // A panel that stays up while what lies under it changes (a notice over windows in use)
  // would show an old picture of the screen in its margin: it is cut to its glass instead.
  void setTakesScreenUnderneath(bool takes) { takesScreenUnderneath_ = takes; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  bool translucent_;
  QPointer<GlassPiece> glass_;
  std::optional<NamedColor> opaqueBase_;
  ScreenUnderlay underlay_;
  bool takesScreenUnderneath_ = true;
};

// Builds a glass panel around content whose size hint is final, with the fill
// colour and corner radius (none: the smaller of 24 and half the content's
// height). Own panels are registered so captures and recordings leave them
// out. The panel is at (0, 0) and hidden; the caller moves and shows it.
GlassPanel* makeGlassPanel(QWidget* content, const NamedColor& color, std::optional<double> cornerRadius,
                           bool ownPanel);

// Makes the panel fit its content again after the content changed.
void fitGlassPanel(GlassPanel* panel, QWidget* content);

}  // namespace Vorell
