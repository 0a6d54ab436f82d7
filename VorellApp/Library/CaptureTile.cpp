#include "VorellApp/Library/CaptureTile.h"

#include "VorellApp/Interface/FileManagerReveal.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Library/ProbedVideoLengths.h"
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/VorellIcons.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStaticText>
#include <QStyleHints>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace Vorell {

namespace {

// An own icon drawn at its final size: in two given colours, or as a template in black that
// the label tints.
QPixmap iconPixmap(const char* name, double side, const std::optional<QColor>& first = std::nullopt,
                   const std::optional<QColor>& second = std::nullopt,
                   const std::optional<QColor>& tint = std::nullopt) {
  // Every tile that scrolls into view shows one of the same few icons.
  static std::map<std::string, QPixmap> drawn;
  const auto colourName = [](const std::optional<QColor>& colour) {
    return colour ? colour->name(QColor::HexArgb).toStdString() : std::string("-");
  };
  const std::string key = std::string(name) + " " + std::to_string(side) + " " + colourName(first) + " " +
                          colourName(second) + " " + colourName(tint);
  if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
  const double ratio = 2;
  QImage image(QSize(static_cast<int>(side * ratio), static_cast<int>(side * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(ratio);
  if (const IconArt* art = VorellIcons::named(name)) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIconArt(&painter, *art, first ? first : tint, second, QRectF(0, 0, side, side), 1);
  }
  return drawn[key] = QPixmap::fromImage(image);
}

}  // namespace

// The well: draws the tile's fill, the picture and the mark, and takes every click of the
// tile's upper part, badges included.
class TileFrame : public QWidget {
public:
  explicit TileFrame(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("vorell.tile.frame")); }

  std::function<void(int)> onClick;
  std::function<QMenu*()> menuMaker;
  std::function<void()> onResize;
  bool isMarked = false;
  QImage picture;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (picture.isNull()) {
      painter.drawPixmap(0, 0, wellPixmap(false));
    } else {
      const QRectF room = QRectF(rect()).adjusted(5, 5, -5, -5);
      const QSizeF shown =
          (QSizeF(picture.size()) / picture.devicePixelRatio()).scaled(room.size(), Qt::KeepAspectRatio);
      // On whole points, where the picture is copied rather than blended pixel by pixel.
      const QRect target(QPointF(room.center() - QPointF(shown.width() / 2, shown.height() / 2)).toPoint(),
                         shown.toSize());
      const QPixmap well = wellPixmap(false);
      if (picture.hasAlphaChannel()) {
        painter.drawPixmap(0, 0, well);
      } else {
        // The translucent fill is blended around an opaque picture only, not under it: four bands,
        // each a plain copy with its alpha. A point in from the picture's edges, which its rounding
        // to pixels may leave uncovered.
        const QRect covered = target.adjusted(1, 1, -1, -1);
        const QRect bands[] = {
            QRect(0, 0, width(), covered.top()),
            QRect(0, covered.bottom() + 1, width(), height() - covered.bottom() - 1),
            QRect(0, covered.top(), covered.left(), covered.height()),
            QRect(covered.right() + 1, covered.top(), width() - covered.right() - 1, covered.height()),
        };
        const double wellRatio = well.devicePixelRatio();
        for (const QRect& band : bands) {
          if (band.isEmpty()) continue;
          painter.drawPixmap(band, well,
                             QRectF(QPointF(band.topLeft()) * wellRatio, QSizeF(band.size()) * wellRatio).toRect());
        }
      }
      // Scaled once per picture and size: a scrolling grid draws every tile in every frame.
      const double ratio = devicePixelRatioF();
      const QSize pixels = (shown * ratio).toSize().expandedTo(QSize(1, 1));
      if (scaledFrom_ != picture.cacheKey() || scaled_.size() != pixels) {
        QImage made = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.setDevicePixelRatio(ratio);
        scaled_ = QPixmap::fromImage(std::move(made));
        scaledFrom_ = picture.cacheKey();
      }
      painter.drawPixmap(target.topLeft(), scaled_);
    }
    if (isMarked) painter.drawPixmap(0, 0, wellPixmap(true));
  }

  // The rounded fill, or the mark's outline, at this size: the same for every tile of a grid,
  // so drawn once rather than filled anew for every tile in every frame.
  QPixmap wellPixmap(bool mark) const {
    // Looked up for every tile in every frame: keyed by numbers, not by a text made each time.
    using Key = std::tuple<int, int, double, bool, QRgb>;
    static std::map<Key, QPixmap> drawn;
    const double ratio = devicePixelRatioF();
    const QColor colour = (mark ? selectionColor() : tileFillColor()).current();
    const Key key{width(), height(), ratio, mark, colour.rgba()};
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    // Sizes change as the window is resized; only the latest few are worth keeping.
    if (drawn.size() > 16) drawn.clear();
    QImage image((QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    if (mark) {
      painter.strokePath(well, QPen(colour, 3));
    } else {
      painter.fillPath(well, colour);
    }
    painter.end();
    return drawn[key] = QPixmap::fromImage(std::move(image));
  }
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Qt counts anew after a double click: a press soon after one is the third click of a
    // triple click, reported as a double click.
    const auto interval = static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool followsDouble = doubleClickAt_ && event->timestamp() - *doubleClickAt_ <= interval;
    if (followsDouble) {
      doubleClickAt_ = event->timestamp();
    } else {
      doubleClickAt_.reset();
    }
    if (onClick) onClick(followsDouble ? 2 : 1);
  }
  // The second press of a double click.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    doubleClickAt_ = event->timestamp();
    if (onClick) onClick(2);
  }

private:
  // When the last press that counted as a double click came.
  std::optional<ulong> doubleClickAt_;
  // The picture at the size it is drawn, and the picture it was made from.
  QPixmap scaled_;
  qint64 scaledFrom_ = 0;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!menuMaker) return;
    if (QMenu* menu = menuMaker()) {
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(event->globalPos());
    }
  }
};

// The date under the well: its words laid out once per text and font, not again in every frame
// of a scrolling grid.
class CaptionLabel : public QLabel {
public:
  CaptionLabel() = default;

protected:
  void paintEvent(QPaintEvent*) override {
    const QString words = text();
    if (words.isEmpty()) return;
    if (laidOut_.text() != words || laidOutIn_ != font()) {
      laidOut_.setTextFormat(Qt::PlainText);
      laidOut_.setText(words);
      laidOut_.prepare(QTransform(), font());
      laidOutIn_ = font();
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    // Where a label puts one line: at the left, centred in its height, cut at its edges.
    const QRectF room = contentsRect();
    painter.setClipRect(room);
    painter.drawStaticText(QPointF(room.left(), room.top() + (room.height() - laidOut_.size().height()) / 2), laidOut_);
  }

private:
  QStaticText laidOut_;
  QFont laidOutIn_;
};

// The kind's symbol beside the date, drawn at its own size as it is.
class KindMark : public QLabel {
protected:
  void paintEvent(QPaintEvent*) override {
    const QPixmap symbol = pixmap();
    if (symbol.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, symbol);
  }
};

// The small dark tag with a video's length; clicks fall through to the well.
class LengthTag : public QLabel {
public:
  explicit LengthTag(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("vorell.tile.length"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(interfaceFont(true, currentInterfaceLanguage(), 10, FontWeight::semibold));
    setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 153); border-radius: 5px;"
                       "padding: 1px 5px 2px 5px;"));
    hide();
  }
  std::optional<QString> text;
};

void VideoLengths::loadLength(const std::filesystem::path&, std::function<void(std::optional<double>)> found) {
  found(std::nullopt);
}

VideoLengths& VideoLengths::none() {
  static VideoLengths lengths;
  return lengths;
}

CaptureTile::CaptureTile(QWidget* parent)
    : QWidget(parent),
      frameView_(new TileFrame(this)),
      caption_(new CaptionLabel),
      kind_(new KindMark),
      play_(new QLabel(frameView_)),
      length_(new LengthTag(frameView_)),
      edited_(new QLabel(frameView_)) {
  setObjectName(QStringLiteral("vorell.tile"));
  const InterfaceLanguage language = currentInterfaceLanguage();
  caption_->setObjectName(QStringLiteral("vorell.tile.caption"));
  caption_->setFont(interfaceFont(false, language, 11, FontWeight::regular));
  setTextColor(caption_, secondaryTextColor());
  caption_->setMinimumWidth(1);
  kind_->setFixedSize(13, 13);

  play_->setObjectName(QStringLiteral("vorell.tile.play"));
  play_->setPixmap(iconPixmap("vorell.play.badge", 39, onColorForeground().current(), QColor(0, 0, 0, 140)));
  play_->setFixedSize(39, 39);
  edited_->setObjectName(QStringLiteral("vorell.tile.edited"));
  edited_->setPixmap(iconPixmap("vorell.cut.badge", 25, onColorForeground().current(), warningColor().current()));
  edited_->setFixedSize(25, 25);
  for (QWidget* badge : std::initializer_list<QWidget*>{play_, edited_}) {
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->hide();
  }

  auto* captionRow = new QHBoxLayout;
  captionRow->setSpacing(4);
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->addWidget(kind_);
  captionRow->addWidget(caption_, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(frameView_, 1);
  column->addLayout(captionRow);
  caption_->setFixedHeight(19);
  frameView_->onResize = [this] { placeBadges(); };
}

CaptureTile::~CaptureTile() {
  *alive_ = false;
  if (thumbnailRequest_) thumbnailRequest_->cancel();
}

const QImage& CaptureTile::picture() const {
  return frameView_->picture;
}

QWidget* CaptureTile::well() const {
  return frameView_;
}

QString CaptureTile::captionText() const {
  return caption_->text();
}

std::optional<QString> CaptureTile::lengthText() const {
  return length_->text;
}

void CaptureTile::setMarked(bool marked) {
  isMarked_ = marked;
  frameView_->isMarked = marked;
  frameView_->update();
}

void CaptureTile::configure(const CaptureItem& item, bool marked, std::function<void()> trash,
                            std::function<void(int)> click) {
  item_ = item;
  setMarked(marked);
  onTrash_ = std::move(trash);
  frameView_->onClick = std::move(click);
  std::weak_ptr<bool> alive = alive_;
  frameView_->menuMaker = [this, alive]() -> QMenu* { return alive.lock() && *alive.lock() ? tileMenu() : nullptr; };
  caption_->setText(relativeDateText(item.modified));
  setToolTip(QString::fromStdString(item.url.filename().string()));
  const bool video = item.kind == CaptureItem::Kind::video;
  kind_->setPixmap(iconPixmap(video ? "vorell.film" : "vorell.picture", 13, std::nullopt, std::nullopt,
                              (video ? videoKindColor() : pictureKindColor()).current()));
  play_->setVisible(video);
  placeBadges();
  length_->text.reset();
  length_->clear();
  length_->hide();
  if (video) {
    const std::filesystem::path url = item.url;
    (lengths_ ? lengths_ : &ProbedVideoLengths::shared())
        ->loadLength(url, [this, alive, url](std::optional<double> seconds) {
          if (alive.lock() && *alive.lock()) showVideoLength(url, seconds);
        });
  }
  frameView_->picture = QImage();
  frameView_->update();
  showEdited();
  requestThumbnail();
}

void CaptureTile::showVideoLength(const std::filesystem::path& url, std::optional<double> seconds) {
  if (!item_ || item_->url != url || !seconds || !std::isfinite(*seconds)) return;
  length_->text = videoLengthText(*seconds);
  length_->setText(*length_->text);
  length_->adjustSize();
  placeBadges();
  length_->show();
}

void CaptureTile::placeBadges() {
  play_->move((frameView_->width() - play_->width()) / 2, (frameView_->height() - play_->height()) / 2);
  length_->move(frameView_->width() - 9 - length_->width(), frameView_->height() - 9 - length_->height());
}

QString CaptureTile::videoLengthText(double seconds) {
  const auto whole = static_cast<long long>(std::round(seconds));
  return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

QString CaptureTile::relativeDateText(const CaptureItem::Date& date, const QDateTime& now) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  if (date == CaptureItem::distantPast()) return {};
  // Every tile that scrolls into view asks; looking the locale up by name each time costs more
  // than the text.
  static thread_local std::map<std::string, QLocale> locales;
  const std::string code = language.code();
  auto found = locales.find(code);
  if (found == locales.end()) found = locales.emplace(code, QLocale(QString::fromStdString(code))).first;
  const QLocale& locale = found->second;
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // Qt does not know the day-period letter some languages' short time uses; 24 hours read
  // plainly there.
  if (timeFormat.contains(QLatin1Char('B'))) timeFormat = QStringLiteral("HH:mm");
  const QString time = locale.toString(when.time(), timeFormat);
  const qint64 daysAgo = when.date().daysTo(now.date());
  if (daysAgo == 0) return phrase(u"今天", u"Today", language) + QLatin1Char(' ') + time;
  if (daysAgo == 1) return phrase(u"昨天", u"Yesterday", language) + QLatin1Char(' ') + time;
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

void CaptureTile::requestThumbnail() {
  if (!item_) return;
  cancelThumbnail();
  const std::uint64_t token = pictureRequest_;
  // The screen's own scale, also before the window is shown: a picture made for a finer screen
  // costs four times the decoding and memory for nothing.
  const double scale = devicePixelRatioF();
  Thumbnails& service = thumbnails_ ? *thumbnails_ : Thumbnails::shared();
  std::weak_ptr<bool> alive = alive_;
  const std::filesystem::path url = item_->url;
  thumbnailRequest_ =
      service.requestThumbnail(*item_, thumbnailSize, scale, [this, alive, token, url](std::optional<QImage> picture) {
        if (alive.lock() && *alive.lock()) applyDelivery(token, url, std::move(picture));
      });
}

void CaptureTile::applyDelivery(std::uint64_t token, const std::filesystem::path& url, std::optional<QImage> picture) {
  if (token != pictureRequest_ || !item_ || item_->url != url) return;
  frameView_->picture = picture ? *picture : QImage();
  frameView_->update();
}

void CaptureTile::cancelThumbnail() {
  ++pictureRequest_;
  if (thumbnailRequest_) thumbnailRequest_->cancel();
  thumbnailRequest_.reset();
  frameView_->picture = QImage();
  frameView_->update();
}

void CaptureTile::showEdited() {
  if (!item_) return;
  bool kept = false;
  if (item_->kind == CaptureItem::Kind::video) {
    // Only whether a cuts file exists counts; an empty or damaged one still shows the badge.
    for (const auto& name : CaptureSidecars::sidecarURLs(item_->url, CaptureItem::Kind::video)) {
      std::error_code error;
      if (std::filesystem::exists(name, error)) kept = true;
    }
  }
  showsEdited_ = kept;
  edited_->setVisible(kept);
  edited_->move(8, 8);
  QString tip = QString::fromStdString(item_->url.filename().string());
  if (kept) {
    tip += phrase(u"（有還沒存成影片的剪輯）", u" (edits not yet saved as a video)", currentInterfaceLanguage());
  }
  setToolTip(tip);
}

QMenu* CaptureTile::tileMenu() {
  if (!item_) return nullptr;
  const InterfaceLanguage language = currentInterfaceLanguage();
  auto* menu = new QMenu;
  menu->setObjectName(QStringLiteral("vorell.tile.menu"));
  const QColor ink = primaryTextColor().current();
  QAction* reveal = menu->addAction(QIcon(iconPixmap("vorell.folder", 17, std::nullopt, std::nullopt, ink)),
                                    phrase(u"在檔案管理器顯示", u"Show in File Manager", language));
  menu->addSeparator();
  QAction* trash = menu->addAction(QIcon(iconPixmap("vorell.trash", 17, std::nullopt, std::nullopt, ink)),
                                   phrase(u"移到垃圾桶", u"Move to Trash", language));
  const std::filesystem::path url = item_->url;
  std::weak_ptr<bool> alive = alive_;
  connect(reveal, &QAction::triggered, menu, [this, alive, url] {
    if (alive.lock() && *alive.lock()) {
      revealInFileManager(QUrl::fromLocalFile(QString::fromStdString(url.string())), window());
    }
  });
  connect(trash, &QAction::triggered, menu, [this, alive] {
    if (alive.lock() && *alive.lock() && onTrash_) onTrash_();
  });
  return menu;
}

void CaptureTile::prepareForReuse() {
  cancelThumbnail();
  item_.reset();
}

}  // namespace Vorell
