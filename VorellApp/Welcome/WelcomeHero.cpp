#include "VorellApp/Welcome/WelcomeHero.h"

#include "VorellApp/Interface/PixelCanvas.h"
#include "VorellApp/Welcome/RowBands.h"
#include "VorellApp/Welcome/ShadowedPicture.h"
#include "VorellApp/Welcome/StageMatrix.h"
#include "VorellApp/Welcome/WelcomeStage.h"
#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/VorellIcons.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Vorell {

namespace {

using WelcomeStage::bitmapScale;
constexpr double cardCorner = 16;
constexpr double symbolSide = 46;

// One layer of the stage: its bitmap with the shadow baked in, the size of its face, and where
// the last frame put it. `shown` is the part of the bitmap that is not wholly transparent, with a
// transparent pixel around it, and `shownRect` where it lies in the bitmap, in points: only that
// part is drawn, since drawing in perspective costs every pixel it covers.
struct Layer {
  ShadowedPicture picture;
  QSizeF face;
  StageMatrix placement = StageMatrix::identity();
  double opacity = 1;
  QImage shown;
  QRectF shownRect;
};

Layer layerOf(ShadowedPicture picture, QSizeF face) {
  const QImage& image = picture.image;
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const QRect pixels = QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1) & image.rect();
  Layer layer{std::move(picture), face};
  if (right < 0) return layer;
  layer.shown = layer.picture.image.copy(pixels);
  const double ratio = layer.picture.image.devicePixelRatio();
  layer.shown.setDevicePixelRatio(ratio);
  layer.shownRect = QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
  return layer;
}

QColor blended(const QColor& from, const QColor& to, double fraction) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * fraction),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * fraction),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * fraction),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * fraction));
}

QImage cardFace(const WelcomeScene::Card& card) {
  const QSizeF size(card.width, card.height);
  QImage image(static_cast<int>(std::ceil(size.width() * bitmapScale)),
               static_cast<int>(std::ceil(size.height() * bitmapScale)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const Command command = WelcomeScene::cardCommand(card);
  const QColor tint = commandTint(command).current();
  const QColor white = onColorForeground().current();
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(bitmapScale, bitmapScale);
    QPainterPath face;
    face.addRoundedRect(QRectF(QPointF(), size), cardCorner, cardCorner);
    // From the top-left corner, the tint lightened towards white, to the bottom-right, the tint.
    QLinearGradient gradient(QPointF(0, 0), QPointF(1, 1));
    gradient.setColorAt(0, blended(tint, white, 0.38));
    gradient.setColorAt(1, tint);
    QBrush brush(gradient);
    brush.setTransform(QTransform::fromScale(size.width(), size.height()));
    painter.fillPath(face, brush);
    QColor edge = white;
    edge.setAlphaF(0.45f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5), cardCorner - 0.5, cardCorner - 0.5);
    if (const IconArt* art = VorellIcons::named(commandSymbolName(command))) {
      const QRectF symbol((size.width() - symbolSide) / 2, (size.height() - symbolSide) / 2, symbolSide, symbolSide);
      paintIconArtInContext(painter, white, std::nullopt, *art, symbol, 1);
    }
  }
  image.setDevicePixelRatio(bitmapScale);
  return image;
}

// The four corners of a rectangle centred on the layer's anchor, top-left first, clockwise on
// the screen (y upwards here).
std::array<StageMatrix::Point, 4> cornersAround(QSizeF size) {
  const double w = size.width() / 2;
  const double h = size.height() / 2;
  return {{{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}}};
}

}  // namespace

struct WelcomeHero::Stage {
  std::vector<Layer> cards;
  Layer icon;
  StageMatrix scene = StageMatrix::identity();
  std::optional<WelcomeScene::Lean> lean;
  QPointer<QWindow> tracked;
  // What the layers covered in the view when they were last posed.
  QRect covered;
  RowBands bands;

  // The corners of a rectangle of the layer in the view (Qt's coordinates); empty when a corner
  // falls behind the eye.
  QPolygonF project(const Layer& layer, QSizeF size, const QSizeF& viewSize) const {
    const StageMatrix whole = layer.placement * scene * StageMatrix::perspective(WelcomeScene::perspective);
    const QTransform view = WelcomeStage::toView(viewSize);
    QPolygonF corners;
    for (const StageMatrix::Point& corner : cornersAround(size)) {
      StageMatrix::Projected projected;
      if (!whole.project(corner, projected)) return {};
      corners << view.map(projected.at);
    }
    return corners;
  }

  double depth(const Layer& layer) const {
    StageMatrix::Projected projected;
    (layer.placement * scene).project({0, 0, 0}, projected);
    return projected.depth;
  }

  // The view's points the layers cover with their shadows, a point more for the smoothed edges.
  QRect coveredIn(const QSize& viewSize) const {
    QRect all;
    const auto add = [&](const Layer& layer) {
      if (layer.opacity <= 0 || layer.shown.isNull()) return true;
      const QPolygonF corners = project(layer, layer.picture.around(QRectF(QPointF(), layer.face)).size(), viewSize);
      if (corners.size() != 4) return false;
      all |= corners.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
      return true;
    };
    for (const Layer& card : cards) {
      if (!add(card)) return QRect(QPoint(), viewSize);
    }
    if (!add(icon)) return QRect(QPoint(), viewSize);
    return all & QRect(QPoint(), viewSize);
  }
};

WelcomeHero::WelcomeHero(QWidget* parent) : QWidget(parent), stage_(std::make_unique<Stage>()) {
  setObjectName(QStringLiteral("welcomeHero"));
  for (const WelcomeScene::Card& card : WelcomeScene::cards) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, card.width, card.height), cardCorner, cardCorner);
    QColor shadow = iconShadowColor().current();
    shadow.setAlphaF(shadow.alphaF() * 0.7f);
    stage_->cards.push_back(
        layerOf(withShadow(cardFace(card), {shadow, 16, QPointF(0, -8), outline}), QSizeF(card.width, card.height)));
  }
  const double iconSide = WelcomeScene::iconRest.side;
  QImage icon;
  if (auto bitmap = appIconBitmap(0, static_cast<int>(iconSide * bitmapScale), iconThemes().front().colors)) {
    icon = *bitmap;
    icon.setDevicePixelRatio(bitmapScale);
  }
  stage_->icon = layerOf(withShadow(icon, {iconShadowColor().current(), 22, QPointF(0, -10), std::nullopt}),
                         QSizeF(iconSide, iconSide));
  const WelcomeScene::Lean resting = WelcomeScene::restingLean;
  apply(WelcomeScene::frame(WelcomeScene::Act::playing(), true, 0, resting.yaw, resting.pitch));
}

WelcomeHero::~WelcomeHero() {
  if (stage_->tracked) stage_->tracked->removeEventFilter(this);
}

void WelcomeHero::apply(const WelcomeScene::Frame& frame) {
  stage_->scene = StageMatrix::rotation(frame.pitch, 1, 0, 0) * StageMatrix::rotation(frame.yaw, 0, 1, 0);
  const auto posed = [](Layer& layer, const WelcomeScene::Pose& pose) {
    layer.placement = StageMatrix::scale(pose.scale, pose.scale, 1) * StageMatrix::rotation(pose.yaw, 0, 1, 0) *
                      StageMatrix::translation(pose.x, pose.y, pose.z);
    layer.opacity = std::clamp(pose.opacity, 0.0, 1.0);
  };
  for (std::size_t index = 0; index < stage_->cards.size() && index < frame.cards.size(); ++index) {
    posed(stage_->cards[index], frame.cards[index]);
  }
  posed(stage_->icon, frame.icon);
  // Only where the layers were and are now: the window's backdrop under the rest stays as it is.
  const QRect covered = stage_->coveredIn(size());
  update(QRegion(stage_->covered) + QRegion(covered));
  stage_->covered = covered;
}

const std::optional<WelcomeScene::Lean>& WelcomeHero::pointerLean() const {
  return stage_->lean;
}

QPolygonF WelcomeHero::cardCorners(std::size_t index) const {
  if (index >= stage_->cards.size()) return {};
  const Layer& card = stage_->cards[index];
  return stage_->project(card, card.face, size());
}

QPolygonF WelcomeHero::iconCorners() const {
  return stage_->project(stage_->icon, stage_->icon.face, size());
}

void WelcomeHero::paintEvent(QPaintEvent*) {
  std::vector<const Layer*> order;
  order.reserve(stage_->cards.size() + 1);
  for (const Layer& card : stage_->cards) order.push_back(&card);
  order.push_back(&stage_->icon);
  // Back to front, so nearer layers cover farther ones.
  std::stable_sort(order.begin(), order.end(),
                   [&](const Layer* a, const Layer* b) { return stage_->depth(*a) < stage_->depth(*b); });
  // Each layer's picture laid onto its projected corners.
  struct Placed {
    const Layer* layer;
    QTransform onto;
  };
  std::vector<Placed> placed;
  for (const Layer* layer : order) {
    if (layer->opacity <= 0 || layer->shown.isNull()) continue;
    const QRectF around = layer->picture.around(QRectF(QPointF(), layer->face));
    const QPolygonF corners = stage_->project(*layer, around.size(), size());
    if (corners.size() != 4) continue;
    const QSizeF drawn = around.size();
    QTransform onto;
    const QPolygonF flat{QPointF(0, 0), QPointF(drawn.width(), 0), QPointF(drawn.width(), drawn.height()),
                         QPointF(0, drawn.height())};
    if (QTransform::quadToQuad(flat, corners, onto)) placed.push_back({layer, onto});
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The engine places a picture in perspective pixel by pixel through a slow general path: the
  // pixels are laid here, in row bands on two threads.
  const std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, size());
  if (!canvas) {
    for (const Placed& each : placed) {
      painter.setTransform(each.onto);
      painter.setOpacity(each.layer->opacity);
      painter.drawImage(each.layer->shownRect, each.layer->shown);
    }
    return;
  }
  // Each layer's pixels as the canvas has them, and where they lie.
  struct Laid {
    const Layer* layer;
    QTransform fromPixels;
    QPolygonF inside;
  };
  std::vector<Laid> laid;
  for (const Placed& each : placed) {
    const Layer& layer = *each.layer;
    const QRectF shownPixels(QPointF(), QSizeF(layer.shown.size()));
    const QTransform toPixels = QTransform::fromScale(layer.shownRect.width() / shownPixels.width(),
                                                      layer.shownRect.height() / shownPixels.height()) *
                                QTransform::fromTranslate(layer.shownRect.x(), layer.shownRect.y()) * each.onto *
                                canvas->fromView();
    bool invertible = false;
    const QTransform fromPixels = toPixels.inverted(&invertible);
    if (invertible) laid.push_back({&layer, fromPixels, toPixels.map(QPolygonF(shownPixels))});
  }
  // The bands draw into the same pixels; this painter has nothing more to draw.
  const QPainter::RenderHints hints = painter.renderHints();
  painter.end();
  stage_->bands.paint(*canvas, hints, [&](RowBands::Band& band) {
    for (const Laid& each : laid) {
      band.canvas.blendPicture(each.layer->shown, each.fromPixels, each.inside, each.layer->opacity,
                               PixelCanvas::Sampling::bilinear);
    }
  });
}

void WelcomeHero::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  followPointerOf(window()->windowHandle());
}

void WelcomeHero::followPointerOf(QWindow* window) {
  if (stage_->tracked == window) return;
  if (stage_->tracked) stage_->tracked->removeEventFilter(this);
  stage_->lean.reset();
  stage_->tracked = window;
  if (window) window->installEventFilter(this);
}

bool WelcomeHero::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stage_->tracked) {
    if (event->type() == QEvent::MouseMove) {
      // The pointer anywhere over the window leans the stage, measured from the window's centre.
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      const QPointF offset = WelcomeStage::offsetFromCentre(at, stage_->tracked->size());
      stage_->lean = WelcomeScene::lean(offset.x(), offset.y());
    } else if (event->type() == QEvent::Leave) {
      stage_->lean.reset();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace Vorell
