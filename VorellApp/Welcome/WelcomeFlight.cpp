#include "VorellApp/Welcome/WelcomeFlight.h"

#include "VorellApp/Interface/FloatingWindow.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Welcome/ShadowedPicture.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellPlatform/Display/EveryDesktop.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr int markPixels = 256;
// The side the body's shadow is made at; it is drawn scaled, since it grows with the body.
constexpr double shadowSide = 128;

std::unique_ptr<WelcomeFlight>& currentSlot() {
  static std::unique_ptr<WelcomeFlight> flight;
  return flight;
}

QImage scissorsBitmap(std::uint8_t style, double strength, double weight) {
  QImage image(markPixels, markPixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintBrandMark(style, painter, onColorForeground().in(std::nullopt), QRectF(0, 0, markPixels, markPixels), strength,
                 weight, 0);
  return image;
}

double cornerFor(double side, double round) {
  return (0.5 * round + 0.225 * (1 - round)) * side;
}

}  // namespace

// The panel draws the icon's body itself: its tile, both scissors and, where windows can be
// see-through, its shadow.
class WelcomeFlight::Panel : public QWidget {
public:
  Panel() : translucent_(windowsCanBeTranslucent()) {
    setObjectName(QStringLiteral("welcomeFlight"));
    makeFloatingWindow(this);
    // Unmanaged: a window manager's frame around the panel would take the clicks the panel lets
    // through, and a flight of under a second needs no placing; it shows on every desktop.
    setWindowFlag(Qt::BypassWindowManagerHint, true);
    setWindowFlag(Qt::WindowTransparentForInput, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    iconScissors_ = scissorsBitmap(0, 1, 1);
    handleScissors_ = scissorsBitmap(1, 2, 1.35);
    if (translucent_) {
      QImage clear(static_cast<int>(shadowSide * 2), static_cast<int>(shadowSide * 2),
                   QImage::Format_ARGB32_Premultiplied);
      clear.fill(Qt::transparent);
      clear.setDevicePixelRatio(2);
      shadow_ = withShadow(
          clear, {iconShadowColor().current(), 0.035 * shadowSide, QPointF(0, -0.015 * shadowSide),
                  GlassPainting::roundedRect(QRectF(0, 0, shadowSide, shadowSide), cornerFor(shadowSide, 0))});
    }
  }

  void pose(const WelcomeEnding::Flying& flying) {
    flying_ = flying;
    if (!translucent_) {
      // Without a compositing manager the panel is cut to the body; it cannot fade or cast a
      // soft shadow there.
      setMask(touchedPixels(GlassPainting::roundedRect(body(), cornerFor(flying.side, flying.round)), size()));
    }
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF tile = body();
    const double side = tile.width();
    if (side <= 0) return;
    const double opacity = translucent_ ? std::clamp(flying_.opacity, 0.0, 1.0) : 1.0;
    if (translucent_ && !shadow_.image.isNull()) {
      const double grow = side / shadowSide;
      const double margin = shadow_.margin * grow;
      painter.setOpacity(opacity * std::clamp(1 - flying_.round, 0.0, 1.0));
      painter.drawImage(tile.adjusted(-margin, -margin, margin, margin), shadow_.image);
    }
    painter.setOpacity(opacity);
    QLinearGradient colours(tile.topLeft(), tile.bottomLeft());
    const std::vector<QColor>& colors = iconThemes().front().colors;
    for (std::size_t index = 0; index < colors.size(); ++index) {
      colours.setColorAt(colors.size() == 1 ? 0 : static_cast<double>(index) / static_cast<double>(colors.size() - 1),
                         colors[index]);
    }
    const QPainterPath outline = GlassPainting::roundedRect(tile, cornerFor(side, flying_.round));
    // Cut to the pixels the body touches, the edge pixels take the tile's colours.
    if (!translucent_) painter.fillRect(rect(), colours);
    painter.fillPath(outline, colours);
    painter.setClipPath(outline);
    const double inset = side * (0.1 + 0.1 * std::clamp(flying_.handle, 0.0, 1.0));
    const QRectF mark = tile.adjusted(inset, inset, -inset, -inset);
    painter.setOpacity(opacity * (1 - std::clamp(flying_.handle, 0.0, 1.0)));
    painter.drawImage(mark, iconScissors_);
    painter.setOpacity(opacity * std::clamp(flying_.handle, 0.0, 1.0));
    painter.drawImage(mark, handleScissors_);
  }

private:
  QRectF body() const {
    const double side = std::max(0.0, flying_.side);
    return {width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side};
  }

  bool translucent_;
  WelcomeEnding::Flying flying_;
  QImage iconScissors_;
  QImage handleScissors_;
  ShadowedPicture shadow_;
};

WelcomeFlight::WelcomeFlight(std::optional<WelcomeLanding> landing, const QRectF& start)
    : panel_(std::make_unique<Panel>()), from_(start.center()), side_(start.width()), landing_(std::move(landing)) {
  // Captures and recordings leave the panel out; the registry keeps native windows.
  panel_->winId();
  registerOwnPanel(panel_->windowHandle());
  VorellPlatform::showOnEveryDesktop(panel_->windowHandle());
  clock_.setTimerType(Qt::PreciseTimer);
  clock_.setInterval(16);
  connect(&clock_, &QTimer::timeout, this, [this] { frameDue(); });
}

WelcomeFlight::~WelcomeFlight() = default;

WelcomeFlight* WelcomeFlight::current() {
  return currentSlot().get();
}

void WelcomeFlight::setCurrent(std::unique_ptr<WelcomeFlight> flight) {
  std::unique_ptr<WelcomeFlight> old = std::move(currentSlot());
  currentSlot() = std::move(flight);
  // The flight it replaces lands at once, so that its landing place is never left waiting.
  if (old) {
    old->land();
    old.release()->deleteLater();
  }
}

void WelcomeFlight::start() {
  apply(WelcomeEnding::flying(held_.value_or(0), from_, side_,
                              landing_ ? std::optional<QPointF>(landing_->frame.center()) : std::nullopt,
                              landing_ && landing_->intoHandle, landing_ ? landing_->frame.width() : 0));
  panel_->show();
  panel_->raise();
  started_ = steadySeconds();
  clock_.start();
}

void WelcomeFlight::frameDue() {
  if (landed_) return;
  const double time = held_.value_or(steadySeconds() - started_);
  if (time >= WelcomeEnding::flightLength) {
    land();
    return;
  }
  apply(WelcomeEnding::flying(time, from_, side_,
                              landing_ ? std::optional<QPointF>(landing_->frame.center()) : std::nullopt,
                              landing_ && landing_->intoHandle, landing_ ? landing_->frame.width() : 0));
}

void WelcomeFlight::land() {
  if (landed_) return;
  landed_ = true;
  clock_.stop();
  apply(WelcomeEnding::flying(WelcomeEnding::flightLength, from_, side_,
                              landing_ ? std::optional<QPointF>(landing_->frame.center()) : std::nullopt,
                              landing_ && landing_->intoHandle, landing_ ? landing_->frame.width() : 0));
  if (landing_ && landing_->arrive) landing_->arrive();
  panel_->hide();
  if (currentSlot().get() == this) currentSlot().release()->deleteLater();
}

void WelcomeFlight::apply(const WelcomeEnding::Flying& flying) {
  const double margin = 0.3 * flying.side + 4;
  const double whole = std::max(1.0, flying.side + 2 * margin);
  // The keyframes are in placement space, y upwards; Qt places the panel by its top-left corner.
  const QRectF onScreen =
      currentPlacementScreens().fromPlacement(QRectF(flying.x - whole / 2, flying.y - whole / 2, whole, whole));
  const int side = static_cast<int>(std::ceil(whole));
  const QPoint topLeft(static_cast<int>(std::lround(onScreen.center().x() - side / 2.0)),
                       static_cast<int>(std::lround(onScreen.center().y() - side / 2.0)));
  panel_->setGeometry(QRect(topLeft, QSize(side, side)));
  panel_->pose(flying);
}

void WelcomeFlight::hold(std::optional<double> seconds) {
  held_ = seconds;
}

QWidget* WelcomeFlight::panel() const {
  return panel_.get();
}

}  // namespace Vorell
