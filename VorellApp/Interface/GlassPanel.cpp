/*
 * Puts content on a piece of glass in a frameless window that stays on top and takes neither focus
 * nor input. makeGlassPanel sizes the window to the content plus a margin and nests content, fill
 * and glass in it; fitGlassPanel repeats the sizing when the content changes. Where windows cannot
 * be translucent, the panel either paints a picture of the screen beneath it or is masked to the
 * glass's outline, and shapeToGlass picks between the two by whether that picture is held.
 */
#include "VorellApp/Interface/GlassPanel.h"

#include "VorellApp/Interface/FittingSize.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/OwnPanels.h"

#include <QLayout>
#include <QMoveEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace Vorell {

GlassPanel::GlassPanel() : translucent_(windowsCanBeTranslucent()) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  if (translucent_) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    setAttribute(Qt::WA_NoSystemBackground);
  }
}

void GlassPanel::setGlass(GlassPiece* glass) {
  glass_ = glass;
  // The mask is computed from the glass's geometry at this moment, so place the glass before
  // handing it over.
  shapeToGlass();
}

void GlassPanel::shapeToGlass() {
  if (translucent_ || !glass_) return;
  if (underlay_.isTaken()) {
    // The picture fills the margin around the glass too, so the whole window has to show.
    clearMask();
    return;
  }
  const QPainterPath body = GlassPainting::roundedRect(QRectF(glass_->geometry()), glass_->drawnCornerRadius());
  setMask(touchedPixels(body, size()));
}

void GlassPanel::showEvent(QShowEvent* event) {
  // Sent before the window maps, so the picture is of what lies under it.
  if (!translucent_) {
    if (takesScreenUnderneath_) underlay_.take(geometry());
    // Must follow the attempt to take the picture, because its outcome decides between mask and no
    // mask.
    shapeToGlass();
  }
  QWidget::showEvent(event);
}

void GlassPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The picture matches only the place it was taken at. Once it is dropped, the mask has to return
  // and the background be painted without it.
  if (isVisible() && underlay_.dropUnlessAt(geometry())) {
    shapeToGlass();
    update();
  }
}

void GlassPanel::paintEvent(QPaintEvent*) {
  if (translucent_ || !glass_ || !opaqueBase_) return;
  QPainter painter(this);
  QColor base = opaqueBase_->current();
  // Nothing shows through this window, so the base under the glass is made fully opaque.
  base.setAlpha(255);
  if (underlay_.isTaken()) {
    underlay_.paint(painter);
  } else {
    // Cut to the pixels the glass touches: its edge pixels take the glass's
    // colour, not the black of an undrawn window.
    painter.fillRect(rect(), base);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(GlassPainting::roundedRect(QRectF(glass_->geometry()), glass_->drawnCornerRadius()), base);
}

GlassPanel* makeGlassPanel(QWidget* content, const NamedColor& color, std::optional<double> cornerRadius,
                           bool ownPanel) {
  const QSize fitting = fittingSize(content);
  // By default a low panel becomes a capsule and a tall one stops at 24: a height of 36 gives 18,
  // a height of 100 gives 24.
  const double radius = cornerRadius.value_or(std::min(24.0, fitting.height() / 2.0));
  const int m = GlassPanel::margin;

  auto* panel = new GlassPanel;
  panel->setOpaqueBase(color);
  panel->resize(fitting.width() + 2 * m, fitting.height() + 2 * m);

  auto* glass = new GlassPiece(false, radius, panel);
  auto* fill = new GlassFill(color);
  // Given explicitly, so that the fill never rounds itself to half its height.
  fill->setCornerRadius(radius);
  pinToEdges(content, fill, 0);
  glass->setContentView(fill);
  // The margin is left free on all four sides, matching the size given to the panel above.
  glass->setGeometry(m, m, fitting.width(), fitting.height());
  panel->setGlass(glass);

  if (ownPanel) {
    // The registry keeps native windows, so the panel gets its window now.
    panel->winId();
    registerOwnPanel(panel->windowHandle());
  }
  return panel;
}

void fitGlassPanel(GlassPanel* panel, QWidget* content) {
  GlassPiece* glass = panel->glass();
  if (!glass) return;
  const QSize fitting = fittingSize(content);
  const int m = GlassPanel::margin;
  const QSize wanted(fitting.width() + 2 * m, fitting.height() + 2 * m);
  // With the size unchanged, geometry and mask still fit and are left alone.
  if (panel->size() == wanted) return;
  glass->setGeometry(m, m, fitting.width(), fitting.height());
  panel->resize(wanted);
  // Comes last because the mask is built from both the glass's new geometry and the panel's new
  // size.
  panel->shapeToGlass();
}

}  // namespace Vorell
