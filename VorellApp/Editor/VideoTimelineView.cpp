/*
 * Draws the editor's timeline and turns mouse and key input into callbacks for its owner. Drawing
 * and hit tests work in coordinates that run upwards from the bottom edge, and xForTime and
 * timeForX convert between seconds and points along the strip. A press is sorted by what lies
 * under it and may start a state in drag_; moves and the release act on that state, and endDrag
 * clears it. The public setters change state without reporting back, while gestures report through
 * callbacks such as onSelect, onScrub and onHold.
 */
#include "VorellApp/Editor/VideoTimelineView.h"

#include "VorellApp/Editor/CanvasCursors.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Keys/KeyPosition.h"
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/VorellIcons.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/Filmstrip.h"
#include "VorellCore/Video/PinLayout.h"
#include "VorellCore/Video/Playhead.h"
#include "VorellCore/Video/Ruler.h"
#include "VorellCore/Video/VideoClock.h"
#include "VorellPlatform/Appearance/DesktopAppearanceWatcher.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// Used as the margin on both sides, so the strip is 52 points narrower than the view.
constexpr double stripLeft = 26;
constexpr double stripBottom = 20;
constexpr double stripHeight = 26;
constexpr double handleWidth = 10;
constexpr double pinWidth = 16;
constexpr double pinGap = 2;
// In points on screen; snapTolerance turns it into seconds, so the pull reaches equally far on
// screen for short and long videos.
constexpr double snapPoints = 6;
constexpr double dragThreshold = 3;
constexpr double endReach = 7;
constexpr double howToGrowSeconds = 1.4;
// Counted from the start of the hint, so a moving stroke grows for 1.4 seconds and then stands
// still for 1.8.
constexpr double howToSeconds = 3.2;

QColor withAlpha(QColor color, double alpha) {
  // Scales the colour's own alpha instead of replacing it: 0.5 with a factor of 0.35 gives 0.175.
  color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return color;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

double secondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

VideoTimelineView::VideoTimelineView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoTimeline"));
  // Tracking makes Qt send moves without a pressed button, which the hover line and the cursor
  // depend on.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_Hover);
  reducesMotion = [] { return VorellPlatform::readReducesMotion(); };
  howToTimer_.setInterval(1000 / 30);
  howToTimer_.setTimerType(Qt::PreciseTimer);
  // The same tick animates the hint and ends it, so the timer runs even when the hint does not
  // move.
  connect(&howToTimer_, &QTimer::timeout, this, [this] {
    if (!howTo_) return;
    if (secondsSince(howTo_->since) > howToSeconds) {
      dismissHowTo();
    } else {
      update();
    }
  });
}

VideoTimelineView::~VideoTimelineView() = default;

void VideoTimelineView::setLength(double seconds) {
  length_ = seconds;
  update();
  updateToolTips();
}

void VideoTimelineView::setPosition(double seconds) {
  position_ = seconds;
  update();
}

void VideoTimelineView::setSelection(std::optional<Stretch> stretch) {
  selection_ = stretch;
  update();
}

void VideoTimelineView::setMarks(std::vector<double> marks) {
  marks_ = std::move(marks);
  update();
  updateToolTips();
}

void VideoTimelineView::setAspect(double aspect) {
  if (aspect == aspect_) return;
  aspect_ = aspect;
  update();
}

void VideoTimelineView::setFilmFrames(std::vector<std::optional<QImage>> frames) {
  filmFrames_ = std::move(frames);
  update();
}

void VideoTimelineView::setEditable(bool editable) {
  isEditable_ = editable;
  update();
  updateToolTips();
}

// Geometry.

QRectF VideoTimelineView::stripRect() const {
  // The strip reaches from 20 up to 46, so top() is its lower edge on screen and bottom() its
  // upper one. The least width of 1 keeps timeForX and snapTolerance from dividing by zero in a
  // narrow view.
  return {stripLeft, stripBottom, std::max(width() - 2 * stripLeft, 1.0), stripHeight};
}

// Clamps to the strip. With a length of 20 in a strip 400 points wide, 5 seconds lies at 26 + 100
// = 126. The negated comparison also catches a NaN length.
double VideoTimelineView::xForTime(double time) const {
  const QRectF strip = stripRect();
  if (!(length_ > 0)) return strip.left();
  return strip.left() + strip.width() * std::clamp(time / length_, 0.0, 1.0);
}

double VideoTimelineView::timeForX(double x) const {
  if (!(length_ > 0)) return 0;
  const QRectF strip = stripRect();
  return std::clamp((x - strip.left()) / strip.width(), 0.0, 1.0) * length_;
}

std::pair<double, double> VideoTimelineView::stretchEnds() const {
  // Without a selection the handles frame the whole video, so dragging one starts from its ends.
  if (selection_) return {selection_->start, selection_->end};
  return {0, length_};
}

QRectF VideoTimelineView::handleRect(End end, double x) const {
  const QRectF strip = stripRect();
  // The handles lie outside the stretch: at x 126 a start handle covers 116 to 126 and an end
  // handle 126 to 136.
  const double left = end == End::start ? x - handleWidth : x;
  return {left, strip.top() - 3, handleWidth, strip.height() + 6};
}

QRectF VideoTimelineView::handlePoint(End end) const {
  const auto [start, finish] = stretchEnds();
  return handleRect(end, xForTime(end == End::start ? start : finish));
}

QRectF VideoTimelineView::headRect() const {
  const QRectF strip = stripRect();
  return {xForTime(position_) - 7, strip.bottom() + 4, 14, 16};
}

// Marks close together are spread apart. Rectangle i is taken to belong to mark i, which markAt
// and markRectNearest rely on. The max in the bounds keeps them in order when the strip is under
// 40 points wide.
std::vector<QRectF> VideoTimelineView::markRects() const {
  const QRectF strip = stripRect();
  std::vector<double> centres;
  centres.reserve(marks_.size());
  for (const double mark : marks_) centres.push_back(xForTime(mark));
  const double lowest = strip.left() + 20;
  const auto laidOut =
      PinLayout::spread(centres, pinWidth, pinGap, PinLayout::Bounds{lowest, std::max(lowest, strip.right() - 20)});
  std::vector<QRectF> rects;
  rects.reserve(laidOut.size());
  for (const double x : laidOut) rects.emplace_back(x - 8, strip.top() - 19, 16, 16);
  return rects;
}

QRectF VideoTimelineView::markRectNearest(double time) const {
  if (marks_.empty()) return {};
  const auto rects = markRects();
  std::size_t nearest = 0;
  for (std::size_t index = 1; index < marks_.size(); ++index) {
    if (std::abs(marks_[index] - time) < std::abs(marks_[nearest] - time)) nearest = index;
  }
  return rects[nearest];
}

int VideoTimelineView::filmstripFrameCount() const {
  return Filmstrip::frameCount(stripRect().width(), stripHeight, aspect_);
}

QPainterPath VideoTimelineView::knobPath(const QRectF& rect) {
  // Drawn y up: the point touches the strip at the bottom, the rounded corners are at the top.
  constexpr double radius = 3;
  // Control point distance, as a share of the radius, with which a cubic curve comes close to a
  // quarter circle.
  constexpr double kappa = 0.5523;
  // The shoulder sits 40 percent up, 6.4 points for the resting height of 16; below it the sides
  // slant to the tip.
  const double shoulder = rect.top() + rect.height() * 0.4;
  QPainterPath path;
  path.moveTo(rect.center().x(), rect.top());
  path.lineTo(rect.right(), shoulder);
  path.lineTo(rect.right(), rect.bottom() - radius);
  path.cubicTo(rect.right(), rect.bottom() - radius + radius * kappa, rect.right() - radius + radius * kappa,
               rect.bottom(), rect.right() - radius, rect.bottom());
  path.lineTo(rect.left() + radius, rect.bottom());
  path.cubicTo(rect.left() + radius - radius * kappa, rect.bottom(), rect.left(),
               rect.bottom() - radius + radius * kappa, rect.left(), rect.bottom() - radius);
  path.lineTo(rect.left(), shoulder);
  path.closeSubpath();
  return path;
}

// Hit tests.

bool VideoTimelineView::inKnobZone(QPointF point) const {
  // There is no upper limit on y, so everything from 3 points above the strip counts, up to 11
  // points either side of the head. Editability is not asked for, so a video that cannot be edited
  // can still be scrubbed.
  return length_ > 0 && point.y() >= stripRect().bottom() + 3 && std::abs(point.x() - xForTime(position_)) <= 11;
}

std::optional<VideoTimelineView::End> VideoTimelineView::endAt(QPointF point) const {
  if (!isEditable_ || !(length_ > 0)) return std::nullopt;
  // Start is tested first, so where the widened handles of a narrow stretch overlap, the start
  // wins.
  if (handlePoint(End::start).adjusted(-3, 0, 3, 0).contains(point)) return End::start;
  if (handlePoint(End::end).adjusted(-3, 0, 3, 0).contains(point)) return End::end;
  return std::nullopt;
}

// The nearest centre wins where widened rectangles overlap, and a tie keeps the lower index. The
// result is the index that press hands to onRestore.
std::optional<int> VideoTimelineView::markAt(QPointF point) const {
  if (!isEditable_ || !(length_ > 0)) return std::nullopt;
  const auto rects = markRects();
  std::optional<int> found;
  double best = 0;
  for (std::size_t index = 0; index < rects.size(); ++index) {
    if (!rects[index].adjusted(-1, -2, 1, 2).contains(point)) continue;
    const double distance = std::abs(rects[index].center().x() - point.x());
    if (!found || distance < best) {
      found = static_cast<int>(index);
      best = distance;
    }
  }
  return found;
}

// Adjusting and holding decide first, so their cursor stays even outside the view. After that the
// order of the checks follows press, which keeps the cursor in step with what a click would do.
VideoTimelineView::Cursor VideoTimelineView::cursorAt(QPointF point) const {
  if (!(length_ > 0)) return Cursor::arrow;
  if (drag_ && std::holds_alternative<Adjusting>(*drag_)) return Cursor::resizeLeftRight;
  if (drag_ && std::holds_alternative<Holding>(*drag_)) return Cursor::closedHand;
  if (!QRectF(0, 0, width(), height()).contains(point)) return Cursor::arrow;
  if (inKnobZone(point)) return Cursor::openHand;
  if (!isEditable_) return Cursor::arrow;
  if (endAt(point)) return Cursor::resizeLeftRight;
  if (markAt(point)) return Cursor::pointingHand;
  if (!selection_) return Cursor::scissors;
  // Just x counts here, so an edge can be taken at any height not claimed by the checks above.
  if (std::abs(point.x() - xForTime(selection_->start)) <= endReach ||
      std::abs(point.x() - xForTime(selection_->end)) <= endReach) {
    return Cursor::resizeLeftRight;
  }
  return Cursor::scissors;
}

std::optional<QString> VideoTimelineView::toolTipText(QPointF point) const {
  if (std::none_of(toolTipRects_.begin(), toolTipRects_.end(),
                   [&](const QRectF& rect) { return rect.contains(point); })) {
    return std::nullopt;
  }
  if (handlePoint(End::start).contains(point)) {
    return phrased(u"拖曳以設定這段從哪裡開始；按兩下可框住整段影片",
                   u"Drag to set where the stretch begins; double-click to frame the whole video");
  }
  if (handlePoint(End::end).contains(point)) {
    return phrased(u"拖曳以設定這段在哪裡結束；按兩下可框住整段影片",
                   u"Drag to set where the stretch ends; double-click to frame the whole video");
  }
  return phrased(u"按一下以放回在這裡剪掉的片段", u"Click to put back the stretch taken out here");
}

void VideoTimelineView::updateToolTips() {
  toolTipRects_.clear();
  if (!isEditable_ || !(length_ > 0)) return;
  toolTipRects_ = markRects();
  toolTipRects_.push_back(handlePoint(End::start));
  toolTipRects_.push_back(handlePoint(End::end));
}

// The hint.

bool VideoTimelineView::wantsHowTo() const {
  return isEditable_ && length_ > 0 && !selection_ && !howTo_;
}

void VideoTimelineView::showHowTo() {
  dismissHowTo();
  // With reduced motion the stroke is drawn at full size at once; an unset reducesMotion counts as
  // motion allowed.
  howTo_ = HowTo{std::chrono::steady_clock::now(), !(reducesMotion && reducesMotion())};
  update();
  howToTimer_.start();
}

void VideoTimelineView::dismissHowTo() {
  howToTimer_.stop();
  if (howTo_) {
    howTo_.reset();
    update();
  }
}

// Coordinates.

QPointF VideoTimelineView::upFromWidget(QPointF point) const {
  return {point.x(), height() - point.y()};
}

// The result's origin is the rectangle's upper edge: in a view 80 high, a rectangle at y 20 with
// height 26 lands at 80 - 20 - 26 = 34.
QRectF VideoTimelineView::widgetFromUp(const QRectF& rect) const {
  return {rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height()};
}

// Drawing.

void VideoTimelineView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // From here y grows upwards. Text, icons and film pictures undo the flip for themselves, as they
  // would come out upside down.
  painter.translate(0, height());
  painter.scale(1, -1);
  const QRectF strip = stripRect();

  drawFilmstrip(painter, strip);
  drawRuler(painter, strip);
  if (isEditable_ && length_ > 0) drawSelection(painter, strip);
  drawHowToStroke(painter, strip);
  if (isEditable_ && length_ > 0 && !selection_ && !howTo_ && !hover_) drawHowToCaption(painter, strip);
  // While the head is held, scrub makes hover_ equal to position_ and the hover line would lie on
  // the head's own line; while an end is adjusted, the handle marks the place.
  const bool holdsOrAdjusts =
      drag_ && (std::holds_alternative<Holding>(*drag_) || std::holds_alternative<Adjusting>(*drag_));
  if (hover_ && !holdsOrAdjusts) {
    const double x = xForTime(*hover_);
    fillRounded(painter, QRectF(x - 0.5, strip.top() - 6, 1, strip.height() + 12), 0.5,
                withAlpha(primaryTextColor().current(), 0.35));
  }

  QRectF knob = headRect();
  // Grown around the same centre, so the head does not shift sideways when it turns hot.
  if (headIsHot_) knob = QRectF(knob.center().x() - 8, knob.top(), 16, 18);
  // Ends 1 point inside the knob, so no gap shows between them.
  const QRectF line(knob.center().x() - 1, strip.top() - 3, 2, knob.top() - strip.top() + 4);
  const QPainterPath knobOutline = knobPath(knob);
  {
    // Stroked before the knob is filled at the end, so the outer half of the 3 points stays
    // visible as a rim.
    QPen halo(glassFillColor().current(), 3);
    halo.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(knobOutline, halo);
    fillRounded(painter, line.adjusted(-1, 0, 1, 0), 2, glassFillColor().current());
    fillRounded(painter, line, 1, accentColor().current());
  }

  for (const QRectF& rect : markRects()) {
    QPainterPath oval;
    oval.addEllipse(rect);
    painter.fillPath(oval, warningColor().current());
    drawScissors(painter, rect.center(), onColorForeground().current(), true);
  }

  painter.fillPath(knobOutline, accentColor().current());
}

void VideoTimelineView::drawFilmstrip(QPainter& painter, const QRectF& strip) const {
  QPainterPath well;
  well.addRoundedRect(strip, 5, 5);
  painter.fillPath(well, softFillColor().current());
  const int count = Filmstrip::frameCount(strip.width(), stripHeight, aspect_);
  // Frames made for another width may not match the count; the plain well is shown until a fitting
  // set arrives.
  if (!(length_ > 0) || filmFrames_.empty() || static_cast<int>(filmFrames_.size()) != count) return;
  painter.save();
  painter.setClipPath(well, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double tile = Filmstrip::tileWidth(strip.width(), stripHeight, aspect_);
  for (std::size_t index = 0; index < filmFrames_.size(); ++index) {
    const auto& frame = filmFrames_[index];
    if (!frame || frame->width() <= 0 || frame->height() <= 0) continue;
    const QRectF tileRect(strip.left() + static_cast<double>(index) * tile, strip.top(), tile, strip.height());
    const double pictureAspect = double(frame->width()) / frame->height();
    QSizeF drawn;
    // Covers the tile and lets the clip cut the rest. A 16:9 picture in a 40 by 26 tile is drawn
    // about 46 by 26, losing about 3 points at each side.
    if (tileRect.width() / tileRect.height() > pictureAspect) {
      drawn = QSizeF(tileRect.width(), tileRect.width() / pictureAspect);
    } else {
      drawn = QSizeF(tileRect.height() * pictureAspect, tileRect.height());
    }
    QRectF target(QPointF(), drawn);
    target.moveCenter(tileRect.center());
    painter.save();
    painter.setClipRect(tileRect, Qt::IntersectClip);
    // The painter is flipped; pictures are drawn upright.
    painter.translate(0, target.top() + target.bottom());
    // Together with the shift above, this maps y to top + bottom - y, so the target keeps its
    // place but is turned over: for 20 to 46, 20 becomes 46.
    painter.scale(1, -1);
    painter.drawImage(target, *frame);
    painter.restore();
  }
  painter.restore();
}

void VideoTimelineView::drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                                 QPointF upOrigin) const {
  const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
  painter.save();
  // Text is drawn in widget coordinates, as the flip would mirror it; upOrigin is the lower left
  // corner of the text in upward coordinates.
  painter.resetTransform();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(widgetFromUp(QRectF(upOrigin, size)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  painter.restore();
}

void VideoTimelineView::drawRuler(QPainter& painter, const QRectF& strip) const {
  const double step = Ruler::tickStep(length_, strip.width(), 56);
  // A step of zero would keep the loop below from ending.
  if (!(step > 0)) return;
  const QFont& font = interfaceFont(true, currentInterfaceLanguage(), 9.5, FontWeight::medium);
  const QFontMetricsF metrics(font);
  const QColor label = secondaryTextColor().current();
  const QColor tick = tertiaryTextColor().current();
  // The extra 0.001 keeps the last tick when repeated adding overshoots the length slightly;
  // xForTime clamps it to the strip's end.
  for (double time = 0; time <= length_ + 0.001; time += step) {
    const double x = xForTime(time);
    painter.fillRect(QRectF(x - 0.5, strip.bottom() + 3, 1, 4), tick);
    const QString text = QString::fromStdString(VideoClock::text(std::llround(time), length_));
    // A label that would run more than 2 points past the strip is dropped while its tick stays.
    if (x + 3 + metrics.horizontalAdvance(text) <= strip.right() + 2) {
      drawText(painter, text, font, label, QPointF(x + 3, strip.bottom() + 5));
    }
  }
}

void VideoTimelineView::drawSelection(QPainter& painter, const QRectF& strip) const {
  const auto [start, finish] = stretchEnds();
  const double startX = xForTime(start);
  const double endX = xForTime(finish);
  if (selection_) {
    const QColor shade = timelineShadeColor().current();
    painter.fillRect(QRectF(strip.left(), strip.top(), std::max(startX - strip.left(), 0.0), strip.height()), shade);
    painter.fillRect(QRectF(endX, strip.top(), std::max(strip.right() - endX, 0.0), strip.height()), shade);
  }
  const QRectF lowerBar(startX, strip.top() - 3, endX - startX, 3);
  const QRectF upperBar(startX, strip.bottom(), endX - startX, 3);
  const QRectF handles[] = {handleRect(End::start, startX), handleRect(End::end, endX)};
  const QColor outline = timelineDimColor().current();
  // Outlines of the bars and handles come first and the cyan fills after them, so no outline cuts
  // across a neighbouring piece.
  painter.fillRect(lowerBar.adjusted(0, -1, 0, 1), outline);
  painter.fillRect(upperBar.adjusted(0, -1, 0, 1), outline);
  for (const QRectF& handle : handles) fillRounded(painter, handle.adjusted(-1, -1, 1, 1), 4, outline);
  const QColor cyan = paletteCyan().current();
  painter.fillRect(lowerBar, cyan);
  painter.fillRect(upperBar, cyan);
  for (const QRectF& handle : handles) fillRounded(painter, handle, 3, cyan);
  for (const QRectF& handle : handles) {
    const double middle = handle.center().y();
    const QRectF grip(handle.center().x() - 0.75, middle - 0.2 * handle.height(), 1.5, 0.4 * handle.height());
    fillRounded(painter, grip, 0.75, plainWhite().current());
  }
}

void VideoTimelineView::drawHowToStroke(QPainter& painter, const QRectF& strip) const {
  if (!howTo_ || !(length_ > 0)) return;
  const double progress = howTo_->moves ? std::min(secondsSince(howTo_->since) / howToGrowSeconds, 1.0) : 1.0;
  // Eases out: halfway through the time, 1 - 0.5^3 = 0.875 of the growth is done, so the right
  // edge is at 0.32 + 0.23 * 0.875, about 52 percent of the strip.
  const double eased = 1 - std::pow(1 - progress, 3);
  const double x1 = xForTime(0.32 * length_);
  const double x2 = xForTime((0.32 + 0.23 * eased) * length_);
  const QRectF rect(x1, strip.top() - 4, std::max(1.0, x2 - x1), strip.height() + 8);
  QPainterPath path;
  path.addRoundedRect(rect, 4, 4);
  const QColor purple = palettePurple().current();
  painter.fillPath(path, withAlpha(purple, 0.16));
  QPen dashed(purple, 1.5);
  // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 4 points and gaps of 3.
  dashed.setDashPattern({4 / 1.5, 3 / 1.5});
  dashed.setDashOffset(0);
  painter.strokePath(path, dashed);
  drawScissors(painter, QPointF(x2, height() / 2.0), purple, false);
}

void VideoTimelineView::drawHowToCaption(QPainter& painter, const QRectF& strip) const {
  const QString text = phrased(u"拖曳以選取一段", u"Drag to choose a stretch");
  const QFont& font = interfaceFont(false, currentInterfaceLanguage(), 11, FontWeight::medium);
  const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
  const QRectF capsule(strip.center().x() - size.width() / 2 - 9, height() / 2.0 - size.height() / 2 - 2,
                       size.width() + 18, size.height() + 4);
  fillRounded(painter, capsule, capsule.height() / 2, hintFillColor().current());
  drawText(painter, text, font, secondaryTextColor().current(), capsule.topLeft() + QPointF(9, 2));
}

void VideoTimelineView::drawScissors(QPainter& painter, QPointF centre, const QColor& color, bool) const {
  const IconArt* art = VorellIcons::named("vorell.cut");
  if (!art) return;
  painter.save();
  painter.resetTransform();
  paintIconArt(&painter, *art, color, std::nullopt, widgetFromUp(QRectF(centre.x() - 5, centre.y() - 5, 10, 10)));
  painter.restore();
}

// Mouse.

void VideoTimelineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  press(upFromWidget(event->position()), 1);
}

void VideoTimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Qt sends a double click as press, release, double click, release, so the single press has
  // already run once when this comes.
  press(upFromWidget(event->position()), 2);
}

void VideoTimelineView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = upFromWidget(event->position());
  if (event->buttons() & Qt::LeftButton) {
    dragTo(point);
    return;
  }
  setHover(point.x());
  setHeadIsHot(inKnobZone(point));
  applyCursor(cursorAt(point));
}

void VideoTimelineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  release(upFromWidget(event->position()));
}

void VideoTimelineView::enterEvent(QEnterEvent* event) {
  setHover(upFromWidget(event->position()).x());
}

void VideoTimelineView::leaveEvent(QEvent*) {
  // Qt keeps sending moves to the view while the button is down, so the hover state is left for
  // endDrag to settle.
  if (drag_) return;
  setHover(std::nullopt);
  setHeadIsHot(false);
}

void VideoTimelineView::press(QPointF point, int clickCount) {
  setFocus(Qt::MouseFocusReason);
  dismissHowTo();
  if (!(length_ > 0)) return;
  if (inKnobZone(point)) {
    // The offset keeps the head from jumping to the pointer: with the head at 126 and a press at
    // 130 it is -4, so a move to 140 scrubs to 136.
    startHolding(xForTime(position_) - point.x());
    return;
  }
  const auto end = endAt(point);
  // A double click on a handle makes the handles frame the whole video again; nothing is reported
  // if there was no selection to clear.
  if (clickCount > 1 && end) {
    drag_.reset();
    if (selection_) clearSelectionReporting();
    return;
  }
  if (end) {
    drag_ = Adjusting{*end};
    applyCursor(Cursor::resizeLeftRight);
    return;
  }
  if (const auto mark = markAt(point)) {
    drag_.reset();
    if (onRestore) onRestore(*mark);
    return;
  }
  if (isEditable_ && selection_) {
    if (std::abs(point.x() - xForTime(selection_->start)) <= endReach) {
      drag_ = Adjusting{End::start};
      applyCursor(Cursor::resizeLeftRight);
      return;
    }
    if (std::abs(point.x() - xForTime(selection_->end)) <= endReach) {
      drag_ = Adjusting{End::end};
      applyCursor(Cursor::resizeLeftRight);
      return;
    }
  }
  setHover(point.x());
  // Not yet decided: it stays a click while moves are under 3 points, and a longer move makes it a
  // choice or a scrub.
  drag_ = Pressed{timeForX(point.x()), point.x()};
  if (isEditable_ && onPress) onPress();
}

void VideoTimelineView::dragTo(QPointF point) {
  const double x = point.x();
  if (drag_) {
    // scrub sets the hover itself from the snapped time, so this returns before setHover would
    // report the raw one.
    if (const auto* holding = std::get_if<Holding>(&*drag_)) {
      scrub(x + holding->offset);
      return;
    }
  }
  setHover(x);
  if (!drag_) return;
  if (const auto* pressed = std::get_if<Pressed>(&*drag_)) {
    if (std::abs(x - pressed->x) < dragThreshold) return;
    if (!isEditable_) {
      // Nothing can be chosen in a view that is not editable, so the drag moves the head instead,
      // right under the pointer.
      startHolding(0);
      scrub(x);
      return;
    }
    drag_ = Choosing{pressed->at};
  }
  // Read again from drag_, so the move that crossed the threshold already selects. The pressed
  // moment stays fixed: a press at 5 dragged to 3 gives 3 to 5.
  if (const auto* choosing = std::get_if<Choosing>(&*drag_)) {
    const double time = timeForX(x);
    setSelection(Stretch{std::min(choosing->fixed, time), std::max(choosing->fixed, time)});
    if (onSelect) onSelect(selection_);
  } else if (const auto* adjusting = std::get_if<Adjusting>(&*drag_)) {
    adjust(adjusting->end, timeForX(x));
  }
}

void VideoTimelineView::release(QPointF point) {
  if (drag_) {
    if (const auto* pressed = std::get_if<Pressed>(&*drag_)) {
      // Copied out first, because pressed points into drag_ and the callbacks below run the
      // owner's code.
      const double at = pressed->at;
      if (selection_) clearSelectionReporting();
      setPosition(at);
      if (onScrub) onScrub(at);
    } else if (std::holds_alternative<Holding>(*drag_)) {
      if (onHold) onHold(false);
    } else if (selection_) {
      const double a = selection_->start;
      const double b = std::min(selection_->end, length_);
      // A stretch that covers the whole video counts as none. For a length of 10, 0 to 4 stays and
      // 0 to 10 is cleared.
      const bool stays =
          (a < 0 && 0 <= selection_->end && selection_->end < length_) || (a >= 0 && a <= b && (a > 0 || b < length_));
      if (!stays) clearSelectionReporting();
    }
  }
  endDrag(point);
}

void VideoTimelineView::endDrag(QPointF point) {
  // Cleared before cursorAt below, which would otherwise still answer for the drag.
  drag_.reset();
  const bool inside = QRectF(0, 0, width(), height()).contains(point);
  if (!inside) setHover(std::nullopt);
  setHeadIsHot(inKnobZone(point));
  if (inside) applyCursor(cursorAt(point));
}

void VideoTimelineView::clearSelectionReporting() {
  setSelection(std::nullopt);
  if (onSelect) onSelect(std::nullopt);
}

void VideoTimelineView::setHover(std::optional<double> x) {
  // Kept as a time, not a place, so the line stays on the same moment after a resize.
  hover_ = x && length_ > 0 ? std::optional<double>(timeForX(*x)) : std::nullopt;
  update();
  if (onHover) onHover(hover_);
}

void VideoTimelineView::setHeadIsHot(bool hot) {
  if (hot == headIsHot_) return;
  headIsHot_ = hot;
  update();
}

void VideoTimelineView::startHolding(double offset) {
  drag_ = Holding{offset};
  setHeadIsHot(true);
  applyCursor(Cursor::closedHand);
  if (onHold) onHold(true);
}

double VideoTimelineView::snapTolerance() const {
  // With a strip of 400 points and a length of 20 seconds, 6 points are 0.3 seconds.
  return snapPoints / stripRect().width() * length_;
}

void VideoTimelineView::scrub(double x) {
  std::vector<double> candidates{0, length_};
  candidates.insert(candidates.end(), marks_.begin(), marks_.end());
  const double time = Playhead::snap(timeForX(x), candidates, snapTolerance());
  position_ = time;
  hover_ = time;
  update();
  if (onHover) onHover(time);
  if (onScrub) onScrub(time);
}

void VideoTimelineView::adjust(End end, double time) {
  if (!(length_ > 0.1)) return;
  auto [start, finish] = stretchEnds();
  const double snapped = Playhead::snap(time, {0, length_}, snapTolerance());
  const double shortest = VideoEdit::minimumStretch;
  Stretch stretch;
  if (end == End::end) {
    start = std::max(start, 0.0);
    double newEnd = std::min(snapped, length_);
    // The shortest length is enforced after the snap, so that a snap cannot undercut it. If that
    // pushes the end past the video, the stretch becomes the last piece of the shortest length;
    // the start side below mirrors this at 0.
    newEnd = std::max(newEnd, start + shortest);
    stretch = newEnd > length_ ? Stretch{length_ - shortest, length_} : Stretch{start, newEnd};
  } else {
    finish = std::min(finish, length_);
    double newStart = std::max(snapped, 0.0);
    newStart = std::min(newStart, finish - shortest);
    stretch = newStart < 0 ? Stretch{0, shortest} : Stretch{newStart, finish};
  }
  setSelection(stretch);
  if (onSelect) onSelect(selection_);
}

void VideoTimelineView::applyCursor(Cursor cursor) {
  switch (cursor) {
    case Cursor::arrow:
      setCursor(Qt::ArrowCursor);
      break;
    case Cursor::resizeLeftRight:
      setCursor(Qt::SizeHorCursor);
      break;
    case Cursor::closedHand:
      setCursor(Qt::ClosedHandCursor);
      break;
    case Cursor::openHand:
      setCursor(Qt::OpenHandCursor);
      break;
    case Cursor::pointingHand:
      setCursor(Qt::PointingHandCursor);
      break;
    case Cursor::scissors:
      setCursor(badgedCursor("vorell.cut", devicePixelRatioF()));
      break;
  }
}

// Keys.

void VideoTimelineView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    undo();
    return;
  }
  if (event->matches(QKeySequence::Redo)) {
    redo();
    return;
  }
  const auto code = keyPosition(*event);
  const auto modifiers = keyComboModifiers(event->modifiers());
  // The names differ from the flags: control stands for super, option for alt and command for
  // ctrl. Shift is not tested, so holding it does not alter the choice below.
  const bool control = modifiers.contains(KeyCombo::Modifiers::super);
  const bool option = modifiers.contains(KeyCombo::Modifiers::alt);
  const bool command = modifiers.contains(KeyCombo::Modifiers::ctrl);
  std::optional<Key> key;
  if (code && option && !control && !command) {
    // The codes that step one frame without alt jump to the start and the end with it.
    if (*code == 123) key = Key::start;
    if (*code == 124) key = Key::end;
  } else if (code && !option && !control && !command) {
    switch (*code) {
      case 49:
        key = Key::playPause;
        break;
      case 123:
        key = Key::back;
        break;
      case 124:
        key = Key::forward;
        break;
      case 34:
        key = Key::markStart;
        break;
      case 31:
        key = Key::markEnd;
        break;
      case 51:
      case 117:
        key = Key::cut;
        break;
      case 53:
        key = Key::clear;
        break;
      case 115:
        key = Key::start;
        break;
      case 119:
        key = Key::end;
        break;
      default:
        break;
    }
  }
  if (!key) {
    // Qt passes an ignored key event on to the parent widget, so keys unused here can still work
    // there.
    event->ignore();
    return;
  }
  event->accept();
  if (onKey) onKey(*key);
}

void VideoTimelineView::undo() {
  if (onUndo) onUndo();
}

void VideoTimelineView::redo() {
  if (onRedo) onRedo();
}

// Size, tool tips and the keep-clear registry.

void VideoTimelineView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateToolTips();
  if (onResize) onResize();
}

bool VideoTimelineView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto text = toolTipText(upFromWidget(help->pos()))) {
      QToolTip::showText(help->globalPos(), *text, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void VideoTimelineView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The view can be shown many times, but it is registered once.
  if (!registeredKeepClear_) {
    registeredKeepClear_ = true;
    NoticeCenter::shared().addKeepClearView(this);
  }
}

}  // namespace Vorell
