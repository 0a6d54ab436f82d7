#include "VorellApp/Welcome/WelcomeFilmView.h"

#include "VorellApp/Welcome/FilmMarks.h"
#include "VorellApp/Interface/PixelCanvas.h"
#include "VorellApp/Welcome/RowBands.h"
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

// Where a frame is drawn: a painter, what takes the view's points to its coordinates, and the
// pixels under it when pictures can be laid into them directly.
struct Target {
  QPainter& painter;
  // The view's points to the painter's coordinates: none for the view's own painter, which
  // scales by itself; a band's pixels for a band's painter.
  QTransform base;
  // The view's points to the pixels.
  QTransform toPixels;
  double ratio = 1;
  PixelCanvas* canvas = nullptr;

  void place(const QTransform& onView) const { painter.setTransform(onView * base); }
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
  // For checks: every shot drawn afresh at every frame, whole shots straight onto the view.
  bool keepsShots = true;
  int counterSettings = 0;
  QFont timeFont;
  QColor timeColor;
  QColor red;
  QColor yellow;
  QColor pink;
  // The named colours as the frame is drawn.
  QColor dim;
  QColor outline;
  QColor card;
  // The counter's text as pixels, for painters that must not touch fonts: drawn at `counterAt`'s
  // scale, its pixel grid `counterAt`'s fractions of a pixel off the view's.
  QImage counterPicture;
  QTransform counterAt;
  int counterPictureSeconds = -1;
  // What the frame paints, bottom to top, worked out before any of it is painted, so that the
  // bands painting it at once only read: each shot and whether it comes from its kept picture.
  struct Step {
    const ShotFrame* shot = nullptr;
    bool fromPicture = false;
  };
  std::vector<Step> steps;
  RowBands bands;

  Drawing();
  const ShadowedPicture& photo(Photo which) const { return bitmaps.photos[which == Photo::slide ? 0 : 1]; }
  const ShadowedPicture& scissorsAt(int step) const { return bitmaps.scissors[static_cast<std::size_t>(step)]; }

  void prepare(const Frame& frame, const QSizeF& viewSize, const QTransform& toPixels, QPainter::RenderHints hints);
  void prepareWhole(const ShotFrame& shot, const QSizeF& viewSize, const QTransform& toPixels);
  void prepareCounter(const ShotFrame& shot, const QTransform& toPixels);
  const QImage& coloursOf(Shot shot, const QSizeF& viewSize, double ratio);
  void keepPicture(const ShotFrame& shot, const QSizeF& viewSize, double ratio, QPainter::RenderHints hints);

  void paintFrame(const Target& target, const Frame& frame, const QSizeF& viewSize);
  void paintShot(const Target& target, const Step& step, const QSizeF& viewSize);
  void drawBitmap(const Target& target, const QTransform& toView, const QImage& image, bool smoothing = true);
  void drawUpright(const Target& target, const QTransform& onStage, const QRectF& stageRect, const QImage& image) {
    if (!image.isNull()) drawBitmap(target, uprightBitmap(onStage, stageRect, image), image);
  }
  void paintWhole(const Target& target, const ShotFrame& shot, const QSizeF& viewSize);
  void paintPictureMarks(const Target& target, const ShotFrame& shot, Half& half, const QTransform& camera,
                         const QSizeF& viewSize);
  void paintAbove(const Target& target, const Frame& frame, const QSizeF& viewSize);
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
  steps.reserve(allShots.size());
}

// What the painter's pixels measure in points: the screen's ratio, or that of the picture the view
// is drawn into.
static double pixelsPerPoint(const QTransform& toPixels) {
  return std::hypot(toPixels.m11(), toPixels.m12());
}

// The text box of the recording counter, on the stage.
static QRectF counterBox() {
  return QRectF(capsuleFrame.topLeft() + QPointF(28, (26 - 17) / 2.0), QSizeF(44, 17));
}

static QTransform cameraOf(const ShotFrame& shot, const QSizeF& viewSize) {
  const double zoom = 1 + shot.zoom;
  return QTransform::fromScale(zoom, zoom) * WelcomeStage::toView(viewSize);
}

void WelcomeFilmView::Drawing::prepare(const Frame& frame, const QSizeF& viewSize, const QTransform& toPixels,
                                       QPainter::RenderHints hints) {
  dim = welcomeDimColor().current();
  outline = captureOutlineColor().current();
  card = welcomeCardColor().current();
  // The colours shot lies over the meeting, the meeting over the audit: a cut shot's halves
  // fade to show the next.
  std::vector<const ShotFrame*> order;
  order.reserve(allShots.size());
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
  const double ratio = pixelsPerPoint(toPixels);
  steps.clear();
  for (std::size_t index = lowest; index < order.size(); ++index) {
    const ShotFrame& shot = *order[index];
    ShotPicture& kept = shotPictures[indexOf(shot.shot)];
    if (!keepsShots) kept.drawnFor.reset();
    bool fromPicture = true;
    if (!shot.split && shot.opacity >= 1) {
      ShotFrame content = shot;
      content.opacity = 1;
      fromPicture = keepsShots && (kept.drawnFor == content || kept.lastShown == content);
      kept.lastShown = content;
    }
    if (fromPicture) {
      keepPicture(shot, viewSize, ratio, hints);
    } else {
      prepareWhole(shot, viewSize, toPixels);
    }
    steps.push_back({&shot, fromPicture});
  }
  if (frame.scissors) {
    // Rounded half away from zero, as the closing steps are counted.
    scissorsShut = static_cast<int>(std::lround(std::clamp(frame.scissors->shut, 0.0, 1.0) * scissorsSteps));
  }
}

void WelcomeFilmView::Drawing::prepareWhole(const ShotFrame& shot, const QSizeF& viewSize, const QTransform& toPixels) {
  coloursOf(shot.shot, viewSize, pixelsPerPoint(toPixels));
  prepareCounter(shot, cameraOf(shot, viewSize) * toPixels);
}

void WelcomeFilmView::Drawing::prepareCounter(const ShotFrame& shot, const QTransform& cameraOnPixels) {
  if (shot.shot != Shot::meeting || !shot.recording) return;
  Half& half = halves[indexOf(shot.shot)];
  const Recording& recording = *shot.recording;
  if (recording.seconds != half.seconds) {
    half.time.setText(QStringLiteral("0:%1").arg(recording.seconds, 2, 10, QLatin1Char('0')));
    half.time.prepare(QTransform(), timeFont);
    half.seconds = recording.seconds;
    ++counterSettings;
  }
  const QTransform textOnPixels = WelcomeStage::upright(counterBox()) * cameraOnPixels;
  const QPointF fraction(textOnPixels.dx() - std::floor(textOnPixels.dx()),
                         textOnPixels.dy() - std::floor(textOnPixels.dy()));
  const QTransform wanted(textOnPixels.m11(), textOnPixels.m12(), textOnPixels.m21(), textOnPixels.m22(), fraction.x(),
                          fraction.y());
  if (counterPictureSeconds == half.seconds && counterAt == wanted && !counterPicture.isNull()) return;
  // The box with room around it for the glyphs' overhang, in whole pixels.
  const QRectF reach = wanted.mapRect(QRectF(QPointF(), counterBox().size())).adjusted(-4, -4, 4, 4);
  const QRect pixels = reach.toAlignedRect();
  if (counterPicture.size() != pixels.size()) {
    counterPicture = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  }
  counterPicture.fill(Qt::transparent);
  counterPicture.setOffset(pixels.topLeft());
  {
    QPainter painter(&counterPicture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(wanted * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    painter.setFont(timeFont);
    painter.setPen(timeColor);
    painter.drawStaticText(QPointF(), half.time);
  }
  counterAt = wanted;
  counterPictureSeconds = half.seconds;
}

void WelcomeFilmView::Drawing::keepPicture(const ShotFrame& shot, const QSizeF& viewSize, double ratio,
                                           QPainter::RenderHints hints) {
  ShotFrame content = shot;
  content.opacity = 1;
  content.split.reset();
  ShotPicture& kept = shotPictures[indexOf(shot.shot)];
  const QSize pixels(static_cast<int>(std::ceil(viewSize.width() * ratio)),
                     static_cast<int>(std::ceil(viewSize.height() * ratio)));
  if (kept.drawnFor == content && kept.image.size() == pixels) return;
  if (kept.image.size() != pixels) kept.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  // Drawn at the picture's density, which the shot's own transforms leave in place.
  const QTransform toPixels = QTransform::fromScale(ratio, ratio);
  prepareWhole(content, viewSize, toPixels);
  // Opaque colours cover the whole picture first.
  if (!coloursOpaque[indexOf(shot.shot)]) kept.image.fill(Qt::transparent);
  std::optional<PixelCanvas> canvas = PixelCanvas::of(kept.image, toPixels, viewSize);
  if (canvas) {
    bands.paint(*canvas, hints, [&](RowBands::Band& band) {
      paintWhole(Target{band.painter, band.toPainter, toPixels, ratio, &band.canvas}, content, viewSize);
    });
  } else {
    QPainter aside(&kept.image);
    aside.setRenderHints(hints);
    paintWhole(Target{aside, toPixels, toPixels, ratio, nullptr}, content, viewSize);
  }
  // Whatever lies over opaque colours leaves every pixel opaque.
  kept.opaque = coloursOpaque[indexOf(shot.shot)] || PixelCanvas::isOpaque(kept.image);
  kept.drawnFor = content;
}

void WelcomeFilmView::Drawing::paintFrame(const Target& target, const Frame& frame, const QSizeF& viewSize) {
  for (const Step& step : steps) paintShot(target, step, viewSize);
  paintAbove(target, frame, viewSize);
}

void WelcomeFilmView::Drawing::paintShot(const Target& target, const Step& step, const QSizeF& viewSize) {
  const ShotFrame& shot = *step.shot;
  if (!step.fromPicture) {
    paintWhole(target, shot, viewSize);
    return;
  }
  QPainter& painter = target.painter;
  const ShotPicture& kept = shotPictures[indexOf(shot.shot)];
  const QImage& whole = kept.image;
  PixelCanvas* const canvas = target.canvas;
  painter.save();
  target.place(QTransform());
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
  const double ratio = target.ratio;
  for (const int side : {1, -1}) {
    if (side < 0 && !shot.split) break;
    const HalfPlace place = halfPlace(shot, side);
    const QTransform onView = place.root * view;
    const QTransform pictureOnView = QTransform::fromScale(1 / ratio, 1 / ratio) * fromView * onView;
    const QPolygonF halfFace = onView.map(place.keeps ? onSide(face, *place.keeps) : face);
    if (canvas) {
      const QTransform toPixels = pictureOnView * canvas->fromView();
      canvas->blendPicture(whole, toPixels.inverted(), canvas->fromView().map(halfFace), painter.opacity(),
                           PixelCanvas::Sampling::nearest, kept.opaque);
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

void WelcomeFilmView::Drawing::drawBitmap(const Target& target, const QTransform& toView, const QImage& image,
                                          bool smoothing) {
  if (image.isNull()) return;
  QPainter& painter = target.painter;
  if (target.canvas) {
    // A turned or scaled picture is laid several times more quickly by the canvas than by the
    // engine; one laid pixel for pixel is the engine's quickest case.
    const QTransform toPixels = toView * target.canvas->fromView();
    if (toPixels.type() > QTransform::TxTranslate) {
      const bool smoothed = smoothing && painter.testRenderHint(QPainter::SmoothPixmapTransform);
      target.canvas->blendPicture(image, toPixels.inverted(), toPixels.map(QPolygonF(QRectF(image.rect()))),
                                  painter.opacity(),
                                  smoothed ? PixelCanvas::Sampling::bilinear : PixelCanvas::Sampling::nearest);
      return;
    }
  }
  painter.save();
  if (!smoothing) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  target.place(toView);
  painter.drawImage(QRectF(QPointF(), QSizeF(image.size())), image);
  painter.restore();
}

void WelcomeFilmView::Drawing::paintWhole(const Target& target, const ShotFrame& shot, const QSizeF& viewSize) {
  QPainter& painter = target.painter;
  const QTransform view = WelcomeStage::toView(viewSize);
  painter.save();
  target.place(QTransform());
  const QImage& shotColours = colours[indexOf(shot.shot)];
  if (!target.canvas ||
      !target.canvas->layPicture(shotColours, QRectF(QPointF(), viewSize), coloursOpaque[indexOf(shot.shot)])) {
    painter.drawImage(QRectF(QPointF(), viewSize), shotColours);
  }
  target.place(view);
  const QTransform camera = cameraOf(shot, viewSize);
  const ShadowedPicture& drawn = pictures[indexOf(shot.shot)];
  if (!drawn.image.isNull()) {
    const QTransform pictureOnView = uprightBitmap(camera, drawn.around(stage), drawn.image);
    // A shot settling from its zoom is its bitmap enlarged a little, at a screen of the bitmaps'
    // density: smoothing it costs the engine several times a plain enlargement over the whole view,
    // for a difference that does not show while the shot moves.
    const bool smoothing = !slightlyEnlarged(pictureOnView * target.toPixels);
    drawBitmap(target, pictureOnView, drawn.image, smoothing);
    paintPictureMarks(target, shot, halves[indexOf(shot.shot)], camera, viewSize);
  }
  painter.restore();
}

void WelcomeFilmView::Drawing::paintPictureMarks(const Target& target, const ShotFrame& shot, Half& half,
                                                 const QTransform& camera, const QSizeF& viewSize) {
  QPainter& painter = target.painter;
  target.place(camera);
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
      drawUpright(target, grown, centredRect(place.size()), badge);
      target.place(camera);
    }
  }
  if (shot.selection && shot.selectionShows > 0) {
    const QRectF selected = *shot.selection;
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(1.0, shot.selectionShows));
    if (target.canvas) {
      // The frame around the selection as it is, rectangles with smoothed edges.
      target.canvas->dimOutside((camera * target.canvas->fromView()).mapRect(selected), qPremultiply(dim.rgba()),
                                painter.opacity());
    } else {
      QPainterPath dimmed;
      dimmed.setFillRule(Qt::OddEvenFill);
      dimmed.addRect(centredRect(viewSize).adjusted(-200, -200, 200, 200));
      dimmed.addRect(selected);
      painter.fillPath(dimmed, dim);
    }
    painter.setPen(QPen(outline, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selected);
    painter.restore();
  }
  if (shot.shot == Shot::meeting && shot.recording) {
    const Recording& recording = *shot.recording;
    painter.save();
    painter.setOpacity(painter.opacity() * recording.shows);
    drawUpright(target, camera, capsule.around(capsuleFrame), capsule.image);
    target.place(camera);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.save();
    painter.setOpacity(painter.opacity() * recording.lit);
    painter.drawEllipse(QRectF(capsuleFrame.topLeft() + QPointF(12, (26 - 9) / 2.0), QSizeF(9, 9)));
    painter.restore();
    const QTransform textOnView = WelcomeStage::upright(counterBox()) * camera;
    if (target.canvas) {
      // In whole pixels where the text lands, at the scale it was drawn at.
      const QTransform textOnPixels = textOnView * target.toPixels;
      const QPointF corner(std::floor(textOnPixels.dx()) + counterPicture.offset().x(),
                           std::floor(textOnPixels.dy()) + counterPicture.offset().y());
      painter.setTransform(QTransform::fromTranslate(corner.x(), corner.y()) * target.toPixels.inverted() *
                           target.base);
      painter.drawImage(QPointF(), counterPicture);
    } else {
      target.place(textOnView);
      painter.setFont(timeFont);
      painter.setPen(timeColor);
      painter.drawStaticText(QPointF(), half.time);
    }
    painter.restore();
  }
}

void WelcomeFilmView::Drawing::paintAbove(const Target& target, const Frame& frame, const QSizeF& viewSize) {
  QPainter& painter = target.painter;
  const QTransform onView = WelcomeStage::toView(viewSize);
  if (frame.photo) {
    const PhotoFrame& photoFrame = *frame.photo;
    const ShadowedPicture& taken = photo(photoFrame.photo);
    painter.save();
    painter.setOpacity(std::clamp(photoFrame.opacity, 0.0, 1.0));
    drawUpright(target, placed({photoFrame.x, photoFrame.y}, photoFrame.turn, photoFrame.scale) * onView,
                taken.around(centredRect(Markings::photoSize(photoFrame.photo))), taken.image);
    painter.restore();
  }
  if (frame.flash > 0) {
    painter.save();
    target.place(QTransform());
    painter.setOpacity(std::min(1.0, frame.flash));
    painter.fillRect(QRectF(QPointF(), viewSize), card);
    painter.restore();
  }
  if (frame.line && frame.line->opacity > 0) {
    painter.save();
    painter.setOpacity(std::min(1.0, frame.line->opacity));
    // The piece's glow reaches past its ends; only its middle column is stretched over the line.
    const QRectF middle((line.margin + linePiece / 2) * bitmapScale - 0.5, 0, 1, line.image.height());
    const QRectF along(-lineReach, -lineWidth / 2 - line.margin, 2 * lineReach, lineWidth + 2 * line.margin);
    const QTransform alongOnView = WelcomeStage::upright(along) * placed({}, frame.line->angle, 1) * onView;
    if (target.canvas) {
      // Its colours depend only on the distance from the line: laid as a band of its middle column.
      const QTransform rowsOnPixels =
          QTransform::fromScale(1, along.height() / line.image.height()) * alongOnView * target.canvas->fromView();
      target.canvas->blendBand(bitmaps.lineColumn, rowsOnPixels.inverted(), painter.opacity());
    } else {
      target.place(alongOnView);
      painter.drawImage(QRectF(QPointF(), along.size()), line.image, middle);
    }
    painter.restore();
  }
  if (frame.scissors) {
    const Scissors& cutting = *frame.scissors;
    const int step = static_cast<int>(std::lround(std::clamp(cutting.shut, 0.0, 1.0) * scissorsSteps));
    const ShadowedPicture& mark = scissorsAt(step);
    painter.save();
    painter.setOpacity(std::clamp(cutting.opacity, 0.0, 1.0));
    drawUpright(target, placed({cutting.x, cutting.y}, cutting.turn, cutting.scale) * onView,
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
  const QTransform toPixels = painter.deviceTransform();
  drawing_->prepare(frame, viewSize, toPixels, painter.renderHints());
  std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, viewSize);
  if (!canvas) {
    drawing_->paintFrame(Target{painter, QTransform(), toPixels, pixelsPerPoint(toPixels), nullptr}, frame, viewSize);
    return;
  }
  // The bands' painters draw into the same pixels; this one has nothing more to draw.
  const QPainter::RenderHints hints = painter.renderHints();
  painter.end();
  drawing_->bands.paint(*canvas, hints, [&](RowBands::Band& band) {
    drawing_->paintFrame(Target{band.painter, band.toPainter, toPixels, pixelsPerPoint(toPixels), &band.canvas}, frame,
                         viewSize);
  });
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
