#include "VorellApp/Welcome/WelcomeFilmView.h"

#include "VorellApp/Welcome/FilmMarks.h"
#include "VorellApp/Welcome/PixelCanvas.h"
#include "VorellApp/Welcome/ShadowedPicture.h"
#include "VorellApp/Welcome/WelcomeStage.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Welcome/Easing.h"
#include "VorellCore/Welcome/WelcomeFilmMarkings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace Vorell {

namespace {

using namespace WelcomeFilm;

using WelcomeStage::bitmapScale;
constexpr int scissorsSteps = 12;
constexpr double scissorsSide = 120;
constexpr double lineReach = 1000;
constexpr double lineWidth = 2.5;
constexpr double linePiece = 64;

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

std::size_t indexOf(Shot shot) {
  return static_cast<std::size_t>(rawValue(shot));
}

// A layer's own transform about its centre: turned, then scaled, then put at the point.
QTransform placed(QPointF at, double turnDegrees, double scale) {
  return QTransform().scale(scale, scale) * QTransform().rotate(turnDegrees) *
         QTransform::fromTranslate(at.x(), at.y());
}

QRectF centredRect(QSizeF size) {
  return {-size.width() / 2, -size.height() / 2, size.width(), size.height()};
}

// From a bitmap's pixels to the view's points, the bitmap upright in a stage rectangle under a
// stage transform.
QTransform uprightBitmap(const QTransform& onStage, const QRectF& stageRect, const QImage& image) {
  return QTransform::fromScale(stageRect.width() / image.width(), stageRect.height() / image.height()) *
         WelcomeStage::upright(stageRect) * onStage;
}

// A bitmap enlarged by a few hundredths on the screen: one pixel in a few dozen is doubled.
bool slightlyEnlarged(const QTransform& toPixels) {
  return toPixels.type() == QTransform::TxScale && toPixels.m11() > 1 && toPixels.m11() < 1.1 && toPixels.m22() > 1 &&
         toPixels.m22() < 1.1;
}

// The shot's colour gradient over the rectangle: the four sunset colours along the angle, in
// the rectangle's unit square, as a layer's gradient runs.
QBrush coloursBrush(Shot shot, const QRectF& rect) {
  const double angle = radians(gradientAngle(shot));
  const QPointF along(std::cos(angle) / 2, std::sin(angle) / 2);
  QLinearGradient gradient(QPointF(0.5, 0.5) - along, QPointF(0.5, 0.5) + along);
  const std::vector<QColor>& colors = iconThemes().front().colors;
  for (std::size_t index = 0; index < colors.size(); ++index) {
    gradient.setColorAt(static_cast<double>(index) / static_cast<double>(std::max<std::size_t>(1, colors.size() - 1)),
                        colors[index]);
  }
  QBrush brush(gradient);
  brush.setTransform(QTransform(rect.width(), 0, 0, rect.height(), rect.left(), rect.top()));
  return brush;
}

// The first part of a polyline, by length.
QPainterPath partOfLine(const std::array<QPointF, 2>& points, double part) {
  QPainterPath path(points[0]);
  path.lineTo(points[0] + std::clamp(part, 0.0, 1.0) * (points[1] - points[0]));
  return path;
}

// The part of a convex polygon on the normal's side of the line through the origin.
QPolygonF onSide(const QPolygonF& polygon, QPointF normal) {
  const auto distance = [&](QPointF point) { return point.x() * normal.x() + point.y() * normal.y(); };
  QPolygonF result;
  const int count = polygon.isClosed() ? static_cast<int>(polygon.size()) - 1 : static_cast<int>(polygon.size());
  for (int index = 0; index < count; ++index) {
    const QPointF from = polygon[index];
    const QPointF to = polygon[(index + 1) % count];
    const double a = distance(from);
    const double b = distance(to);
    if (a >= 0) result << from;
    if ((a >= 0) != (b >= 0)) result << from + (to - from) * (a / (a - b));
  }
  return result;
}

// Where one half of a shot lies: turned and moved away from the cut line, and the side of the
// line it keeps (in its own coordinates, so it moves with the half); a whole shot keeps all.
struct HalfPlace {
  QTransform root;
  std::optional<QPointF> keeps;
};

HalfPlace halfPlace(const ShotFrame& shot, int side) {
  if (!shot.split) return {};
  const double angle = radians(shot.split->angle);
  const QPointF normal = QPointF(-std::sin(angle), std::cos(angle)) * side;
  return {QTransform().rotate(side * shot.split->turn) *
              QTransform::fromTranslate(shot.split->apart * normal.x(), shot.split->apart * normal.y()),
          normal};
}

struct Half {
  int seconds = -1;
  QStaticText time;
};

// Every bitmap of the film, with its shadow: drawn once for the program, since the film's colours
// are the same in every appearance, so that no frame ever waits for one.
struct FilmBitmaps {
  std::array<ShadowedPicture, 3> pictures;
  QImage badge;
  std::array<ShadowedPicture, 2> photos;
  std::array<ShadowedPicture, scissorsSteps + 1> scissors;
  ShadowedPicture capsule;
  ShadowedPicture line;
  // The line's colours across its width, from the middle of its piece.
  std::vector<QRgb> lineColumn;

  FilmBitmaps();
  static const FilmBitmaps& shared() {
    static const FilmBitmaps bitmaps;
    return bitmaps;
  }
};

}  // namespace

struct WelcomeFilmView::Drawing {
  std::optional<Frame> shown;
  const FilmBitmaps& bitmaps = FilmBitmaps::shared();
  const std::array<ShadowedPicture, 3>& pictures = bitmaps.pictures;
  const QImage& badge = bitmaps.badge;
  const ShadowedPicture& capsule = bitmaps.capsule;
  const ShadowedPicture& line = bitmaps.line;
  int scissorsShut = -1;
  std::array<Half, 3> halves;
  // Each shot drawn whole, as it was last drawn, kept while nothing in it changes: a shot stands
  // still for most of its time, and a cut or fading shot is laid down from this one picture.
  struct ShotPicture {
    std::optional<ShotFrame> drawnFor;
    QImage image;
    bool opaque = false;
    // What the shot last showed: a whole shot is kept only once it shows the same twice, since
    // one that changes at every frame is quicker drawn straight onto the view.
    std::optional<ShotFrame> lastShown;
  };
  std::array<ShotPicture, 3> shotPictures;
  // Each shot's colours over the view, in pixels: a shot drawn straight onto the view lays them
  // down as one picture rather than filling the gradient again.
  std::array<QImage, 3> colours;
  std::array<bool, 3> coloursOpaque{};
  // The pixels of the painter open now, when pictures can be laid into them directly.
  PixelCanvas* canvas = nullptr;
  // For checks: every shot drawn afresh at every frame, whole shots straight onto the view.
  bool keepsShots = true;
  int counterSettings = 0;
  QFont timeFont;
  QColor timeColor;
  QColor red;
  QColor yellow;
  QColor pink;

  Drawing();
  const ShadowedPicture& photo(Photo which) const { return bitmaps.photos[which == Photo::slide ? 0 : 1]; }
  const ShadowedPicture& scissorsAt(int step) const { return bitmaps.scissors[static_cast<std::size_t>(step)]; }
  void paintShot(QPainter& painter, const ShotFrame& shot, const QSizeF& viewSize);
  void drawBitmap(QPainter& painter, const QTransform& toView, const QImage& image, bool smoothing = true);
  void drawUpright(QPainter& painter, const QTransform& onStage, const QRectF& stageRect, const QImage& image) {
    if (!image.isNull()) drawBitmap(painter, uprightBitmap(onStage, stageRect, image), image);
  }
  const QImage& coloursOf(Shot shot, const QSizeF& viewSize, double ratio);
  const QImage& shotPicture(const ShotFrame& shot, const QSizeF& viewSize, double ratio, QPainter::RenderHints hints);
  void paintWhole(QPainter& painter, const ShotFrame& shot, const QSizeF& viewSize);
  void paintShots(QPainter& painter, const Frame& frame, const QSizeF& viewSize);
  void paintPictureMarks(QPainter& painter, const ShotFrame& shot, Half& half, const QTransform& camera,
                         const QSizeF& viewSize);
  void paintAbove(QPainter& painter, const Frame& frame, const QSizeF& viewSize);
};

FilmBitmaps::FilmBitmaps() {
  const CastShadow pictureShadow{welcomeShadowColor().current(), 26, QPointF(0, -12), [] {
                                   QPainterPath outline;
                                   outline.addRoundedRect(stage.translated(-stage.topLeft()), 16, 16);
                                   return outline;
                                 }()};
  for (Shot shot : allShots) {
    if (const Picture* drawn = picture(shot)) {
      pictures[indexOf(shot)] = withShadow(renderFilmMarks(drawn->marks, drawn->size, bitmapScale), pictureShadow);
    }
  }
  const Picture& badgePicture = Markings::badge();
  badge = renderFilmMarks(badgePicture.marks, badgePicture.size, bitmapScale);

  QImage capsuleFace(static_cast<int>(capsuleFrame.width() * bitmapScale),
                     static_cast<int>(capsuleFrame.height() * bitmapScale), QImage::Format_ARGB32_Premultiplied);
  capsuleFace.fill(Qt::transparent);
  {
    QPainter painter(&capsuleFace);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(bitmapScale, bitmapScale);
    const double radius = capsuleFrame.height() / 2;
    QPainterPath face;
    face.addRoundedRect(QRectF(QPointF(), capsuleFrame.size()), radius, radius);
    painter.fillPath(face, welcomePaperColor().current());
  }
  capsuleFace.setDevicePixelRatio(bitmapScale);
  capsule = withShadow(capsuleFace, {welcomeShadowColor().current(), 8, QPointF(0, -3), std::nullopt});

  // A short piece of the cut line with its white glow, across its width; drawn stretched along
  // the whole line, whose glow is the same everywhere but at its far ends, off the view.
  QImage stroke(static_cast<int>(linePiece * bitmapScale), static_cast<int>(std::ceil(lineWidth * bitmapScale)),
                QImage::Format_ARGB32_Premultiplied);
  stroke.fill(welcomeCardColor().current());
  stroke.setDevicePixelRatio(bitmapScale);
  line = withShadow(stroke, {welcomeCardColor().current(), 6, QPointF(), std::nullopt});
  const int middleColumn = static_cast<int>((line.margin + linePiece / 2) * bitmapScale);
  for (int row = 0; row < line.image.height(); ++row) lineColumn.push_back(line.image.pixel(middleColumn, row));

  for (const Photo which : {Photo::slide, Photo::audit}) {
    const Picture& taken = Markings::photo(which);
    photos[which == Photo::slide ? 0 : 1] =
        withShadow(renderFilmMarks(taken.marks, taken.size, bitmapScale),
                   {welcomeShadowColor().current(), 12, QPointF(0, -5), std::nullopt});
  }
  for (int step = 0; step <= scissorsSteps; ++step) {
    const int pixels = static_cast<int>(scissorsSide * bitmapScale);
    QImage mark(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    {
      QPainter painter(&mark);
      paintBrandMark(0, painter, onColorForeground().in(std::nullopt), QRectF(0, 0, pixels, pixels), 1.45, 1,
                     static_cast<double>(step) / scissorsSteps);
    }
    mark.setDevicePixelRatio(bitmapScale);
    scissors[static_cast<std::size_t>(step)] =
        withShadow(mark, {welcomeDeepShadowColor().current(), 9, QPointF(0, -3), std::nullopt});
  }
}

WelcomeFilmView::Drawing::Drawing() {
  timeFont = interfaceFont(true, currentInterfaceLanguage(), 13, FontWeight::semibold);
  timeColor = welcomeHeadingColor().current();
  // The palette's colours as they are when the view is made.
  red = failureColor().current();
  yellow = paletteYellow().current();
  yellow.setAlphaF(0.45f);
  pink = palettePink().current();
}

// What the painter's pixels measure in points: the screen's ratio, or that of the picture the view
// is drawn into.
static double pixelsPerPoint(const QPainter& painter) {
  const QTransform toDevice = painter.deviceTransform();
  return std::hypot(toDevice.m11(), toDevice.m12());
}

const QImage& WelcomeFilmView::Drawing::shotPicture(const ShotFrame& shot, const QSizeF& viewSize, double ratio,
                                                    QPainter::RenderHints hints) {
  ShotFrame content = shot;
  content.opacity = 1;
  content.split.reset();
  ShotPicture& kept = shotPictures[indexOf(shot.shot)];
  const QSize pixels(static_cast<int>(std::ceil(viewSize.width() * ratio)),
                     static_cast<int>(std::ceil(viewSize.height() * ratio)));
  if (kept.drawnFor == content && kept.image.size() == pixels) return kept.image;
  if (kept.image.size() != pixels) kept.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  kept.image.fill(Qt::transparent);
  // Drawn at the picture's density, which the shot's own transforms leave in place; counted in
  // pixels again afterwards, as the halves' brush takes it.
  kept.image.setDevicePixelRatio(ratio);
  {
    QPainter aside(&kept.image);
    aside.setRenderHints(hints);
    std::optional<PixelCanvas> asideCanvas = PixelCanvas::of(aside, viewSize);
    PixelCanvas* const viewCanvas = std::exchange(canvas, asideCanvas ? &*asideCanvas : nullptr);
    paintWhole(aside, content, viewSize);
    canvas = viewCanvas;
  }
  kept.image.setDevicePixelRatio(1);
  kept.opaque = PixelCanvas::isOpaque(kept.image);
  kept.drawnFor = content;
  return kept.image;
}

void WelcomeFilmView::Drawing::paintShot(QPainter& painter, const ShotFrame& shot, const QSizeF& viewSize) {
  if (shot.opacity <= 0) return;
  ShotPicture& kept = shotPictures[indexOf(shot.shot)];
  if (!keepsShots) kept.drawnFor.reset();
  if (!shot.split && shot.opacity >= 1) {
    ShotFrame content = shot;
    content.opacity = 1;
    const bool still = keepsShots && (kept.drawnFor == content || kept.lastShown == content);
    kept.lastShown = content;
    if (!still) {
      paintWhole(painter, shot, viewSize);
      return;
    }
  }
  const double ratio = pixelsPerPoint(painter);
  const QImage& whole = shotPicture(shot, viewSize, ratio, painter.renderHints());
  painter.save();
  // The view's own points; the window and viewport a drawing into a picture sets stay.
  painter.setTransform(QTransform());
  if (!shot.split && shot.opacity >= 1) {
    // Pixel for pixel onto the view.
    if (!canvas || !canvas->layPicture(whole, QRectF(QPointF(), viewSize), kept.opaque)) {
      painter.drawImage(QRectF(QPointF(), viewSize), whole);
    }
    painter.restore();
    return;
  }
  // A cut or fading shot: its halves are the one picture, turned and moved, and fade as one.
  painter.setOpacity(std::min(1.0, shot.opacity));
  painter.setPen(Qt::NoPen);
  // The halves turn by a few degrees at most while they fly apart: the nearest pixel of a picture
  // drawn at the screen's own density is sharp enough, and several times quicker to place.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QTransform view = WelcomeStage::toView(viewSize);
  const QTransform fromView = view.inverted();
  const QPolygonF face(centredRect(viewSize));
  for (const int side : {1, -1}) {
    if (side < 0 && !shot.split) break;
    const HalfPlace place = halfPlace(shot, side);
    const QTransform onView = place.root * view;
    const QTransform pictureOnView = QTransform::fromScale(1 / ratio, 1 / ratio) * fromView * onView;
    const QPolygonF halfFace = onView.map(place.keeps ? onSide(face, *place.keeps) : face);
    if (canvas) {
      const QTransform toPixels = pictureOnView * canvas->fromView();
      canvas->blendPicture(whole, toPixels.inverted(), canvas->fromView().map(halfFace), painter.opacity(),
                           PixelCanvas::Sampling::nearest);
      continue;
    }
    QBrush picture(whole);
    picture.setTransform(pictureOnView);
    painter.setBrush(picture);
    painter.drawPolygon(halfFace);
  }
  painter.restore();
}

const QImage& WelcomeFilmView::Drawing::coloursOf(Shot shot, const QSizeF& viewSize, double ratio) {
  QImage& kept = colours[indexOf(shot)];
  const QSize pixels(static_cast<int>(std::ceil(viewSize.width() * ratio)),
                     static_cast<int>(std::ceil(viewSize.height() * ratio)));
  if (kept.size() == pixels && kept.devicePixelRatio() == ratio) return kept;
  kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  kept.setDevicePixelRatio(ratio);
  kept.fill(Qt::transparent);
  QPainter painter(&kept);
  painter.setTransform(WelcomeStage::toView(viewSize));
  const QRectF bounds = centredRect(viewSize);
  painter.fillRect(bounds, coloursBrush(shot, bounds));
  painter.end();
  coloursOpaque[indexOf(shot)] = PixelCanvas::isOpaque(kept);
  return kept;
}

void WelcomeFilmView::Drawing::drawBitmap(QPainter& painter, const QTransform& toView, const QImage& image,
                                          bool smoothing) {
  if (image.isNull()) return;
  painter.save();
  if (!smoothing) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setTransform(toView);
  painter.drawImage(QRectF(QPointF(), QSizeF(image.size())), image);
  painter.restore();
}

void WelcomeFilmView::Drawing::paintShots(QPainter& painter, const Frame& frame, const QSizeF& viewSize) {
  // The colours shot lies over the meeting, the meeting over the audit: a cut shot's halves
  // fade to show the next.
  std::vector<const ShotFrame*> order;
  for (auto shot = allShots.rbegin(); shot != allShots.rend(); ++shot) {
    const auto found = std::find_if(frame.shots.begin(), frame.shots.end(),
                                    [&](const ShotFrame& candidate) { return candidate.shot == *shot; });
    if (found != frame.shots.end() && found->opacity > 0) order.push_back(&*found);
  }
  // A whole opaque shot hides everything under it.
  std::size_t lowest = 0;
  for (std::size_t index = 0; index < order.size(); ++index) {
    if (!order[index]->split && order[index]->opacity >= 1) lowest = index;
  }
  for (std::size_t index = lowest; index < order.size(); ++index) paintShot(painter, *order[index], viewSize);
}

void WelcomeFilmView::Drawing::paintWhole(QPainter& painter, const ShotFrame& shot, const QSizeF& viewSize) {
  const QTransform view = WelcomeStage::toView(viewSize);
  painter.save();
  painter.setTransform(QTransform());
  const QImage& shotColours = coloursOf(shot.shot, viewSize, pixelsPerPoint(painter));
  if (!canvas || !canvas->layPicture(shotColours, QRectF(QPointF(), viewSize), coloursOpaque[indexOf(shot.shot)])) {
    painter.drawImage(QRectF(QPointF(), viewSize), shotColours);
  }
  painter.setTransform(view);
  const double zoom = 1 + shot.zoom;
  const QTransform camera = QTransform::fromScale(zoom, zoom) * view;
  const ShadowedPicture& drawn = pictures[indexOf(shot.shot)];
  if (!drawn.image.isNull()) {
    const QTransform pictureOnView = uprightBitmap(camera, drawn.around(stage), drawn.image);
    // A shot settling from its zoom is its bitmap enlarged a little, at a screen of the bitmaps'
    // density: smoothing it costs the engine several times a plain enlargement over the whole view,
    // for a difference that does not show while the shot moves.
    const bool smoothing =
        !slightlyEnlarged(pictureOnView * painter.worldTransform().inverted() * painter.deviceTransform());
    drawBitmap(painter, pictureOnView, drawn.image, smoothing);
    paintPictureMarks(painter, shot, halves[indexOf(shot.shot)], camera, viewSize);
  }
  painter.restore();
}

void WelcomeFilmView::Drawing::paintPictureMarks(QPainter& painter, const ShotFrame& shot, Half& half,
                                                 const QTransform& camera, const QSizeF& viewSize) {
  painter.setTransform(camera);
  if (shot.shot == Shot::audit) {
    if (shot.highlight > 0) {
      const QRectF row = onStage(Markings::highlight);
      QPainterPath grown;
      const QRectF reached(row.topLeft(), QSizeF(row.width() * shot.highlight, row.height()));
      const double radius = std::min({4.0, reached.width() / 2, reached.height() / 2});
      grown.addRoundedRect(reached, radius, radius);
      painter.fillPath(grown, yellow);
    }
    const auto shaft = Markings::arrowLine();
    const QPointF toStage = stage.topLeft();
    if (shot.arrow > 0) {
      painter.setPen(QPen(pink, Markings::arrowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(partOfLine({shaft[0] + toStage, shaft[1] + toStage}, shot.arrow));
    }
    // The head shows only once the shaft nearly reaches the tip, fading in over the rest.
    if (shot.arrow >= 0.85) {
      const auto head = Markings::arrowHead();
      const QPolygonF polygon{head[0] + toStage, head[1] + toStage, head[2] + toStage};
      painter.save();
      painter.setOpacity(painter.opacity() * Easing::linear.value(shot.arrow, 0.85, 1));
      painter.setPen(Qt::NoPen);
      painter.setBrush(pink);
      painter.drawPolygon(polygon);
      painter.restore();
    }
    if (shot.badge > 0) {
      const QRectF place = onStage(QRectF(Markings::badgeOrigin, QSizeF(26, 26)));
      const QTransform grown = QTransform::fromScale(shot.badge, shot.badge) *
                               QTransform::fromTranslate(place.center().x(), place.center().y()) * camera;
      drawUpright(painter, grown, centredRect(place.size()), badge);
      painter.setTransform(camera);
    }
  }
  if (shot.selection && shot.selectionShows > 0) {
    const QRectF selected = *shot.selection;
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(centredRect(viewSize).adjusted(-200, -200, 200, 200));
    dimmed.addRect(selected);
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(1.0, shot.selectionShows));
    painter.fillPath(dimmed, welcomeDimColor().current());
    painter.setPen(QPen(captureOutlineColor().current(), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selected);
    painter.restore();
  }
  if (shot.shot == Shot::meeting && shot.recording) {
    const Recording& recording = *shot.recording;
    if (recording.seconds != half.seconds) {
      half.time.setText(QStringLiteral("0:%1").arg(recording.seconds, 2, 10, QLatin1Char('0')));
      half.time.prepare(QTransform(), timeFont);
      half.seconds = recording.seconds;
      ++counterSettings;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * recording.shows);
    drawUpright(painter, camera, capsule.around(capsuleFrame), capsule.image);
    painter.setTransform(camera);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.save();
    painter.setOpacity(painter.opacity() * recording.lit);
    painter.drawEllipse(QRectF(capsuleFrame.topLeft() + QPointF(12, (26 - 9) / 2.0), QSizeF(9, 9)));
    painter.restore();
    painter.setTransform(
        WelcomeStage::upright(QRectF(capsuleFrame.topLeft() + QPointF(28, (26 - 17) / 2.0), QSizeF(44, 17))) * camera);
    painter.setFont(timeFont);
    painter.setPen(timeColor);
    painter.drawStaticText(QPointF(), half.time);
    painter.restore();
  }
}

void WelcomeFilmView::Drawing::paintAbove(QPainter& painter, const Frame& frame, const QSizeF& viewSize) {
  const QTransform onView = WelcomeStage::toView(viewSize);
  if (frame.photo) {
    const PhotoFrame& photoFrame = *frame.photo;
    const ShadowedPicture& taken = photo(photoFrame.photo);
    painter.save();
    painter.setOpacity(std::clamp(photoFrame.opacity, 0.0, 1.0));
    drawUpright(painter, placed({photoFrame.x, photoFrame.y}, photoFrame.turn, photoFrame.scale) * onView,
                taken.around(centredRect(Markings::photoSize(photoFrame.photo))), taken.image);
    painter.restore();
  }
  if (frame.flash > 0) {
    painter.save();
    painter.resetTransform();
    painter.setOpacity(std::min(1.0, frame.flash));
    painter.fillRect(QRectF(QPointF(), viewSize), welcomeCardColor().current());
    painter.restore();
  }
  if (frame.line && frame.line->opacity > 0) {
    painter.save();
    painter.setOpacity(std::min(1.0, frame.line->opacity));
    // The piece's glow reaches past its ends; only its middle column is stretched over the line.
    const QRectF middle((line.margin + linePiece / 2) * bitmapScale - 0.5, 0, 1, line.image.height());
    const QRectF along(-lineReach, -lineWidth / 2 - line.margin, 2 * lineReach, lineWidth + 2 * line.margin);
    const QTransform alongOnView = WelcomeStage::upright(along) * placed({}, frame.line->angle, 1) * onView;
    if (canvas) {
      // Its colours depend only on the distance from the line: laid as a band of its middle column.
      const QTransform rowsOnPixels =
          QTransform::fromScale(1, along.height() / line.image.height()) * alongOnView * canvas->fromView();
      canvas->blendBand(bitmaps.lineColumn, rowsOnPixels.inverted(), painter.opacity());
    } else {
      painter.setTransform(alongOnView);
      painter.drawImage(QRectF(QPointF(), along.size()), line.image, middle);
    }
    painter.restore();
  }
  if (frame.scissors) {
    const Scissors& cutting = *frame.scissors;
    // Rounded half away from zero, as the closing steps are counted.
    const int step = static_cast<int>(std::lround(std::clamp(cutting.shut, 0.0, 1.0) * scissorsSteps));
    scissorsShut = step;
    const ShadowedPicture& mark = scissorsAt(step);
    painter.save();
    painter.setOpacity(std::clamp(cutting.opacity, 0.0, 1.0));
    drawUpright(painter, placed({cutting.x, cutting.y}, cutting.turn, cutting.scale) * onView,
                mark.around(centredRect(QSizeF(scissorsSide, scissorsSide))), mark.image);
    painter.restore();
  }
}

WelcomeFilmView::WelcomeFilmView(QWidget* parent) : QWidget(parent), drawing_(std::make_unique<Drawing>()) {
  setObjectName(QStringLiteral("welcomeFilm"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

WelcomeFilmView::~WelcomeFilmView() = default;

void WelcomeFilmView::showFrame(const Frame& frame) {
  drawing_->shown = frame;
  // The scissors' step is known as soon as the frame is, drawn or not.
  if (frame.scissors) {
    drawing_->scissorsShut = static_cast<int>(std::lround(std::clamp(frame.scissors->shut, 0.0, 1.0) * scissorsSteps));
  }
  update();
}

const std::optional<Frame>& WelcomeFilmView::shown() const {
  return drawing_->shown;
}

int WelcomeFilmView::scissorsStep() const {
  return drawing_->scissorsShut;
}

int WelcomeFilmView::counterTextSettings() const {
  return drawing_->counterSettings;
}

void WelcomeFilmView::paintEvent(QPaintEvent*) {
  if (!drawing_->shown) return;
  const Frame& frame = *drawing_->shown;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QSizeF viewSize = size();
  std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, viewSize);
  drawing_->canvas = canvas ? &*canvas : nullptr;
  drawing_->paintShots(painter, frame, viewSize);
  drawing_->paintAbove(painter, frame, viewSize);
  drawing_->canvas = nullptr;
}

void WelcomeFilmView::setKeepsShots(bool keeps) {
  drawing_->keepsShots = keeps;
}

void WelcomeFilmView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  drawing_->shotPictures = {};
  drawing_->colours = {};
}

void WelcomeFilmView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (onClick) onClick();
}

}  // namespace Vorell
