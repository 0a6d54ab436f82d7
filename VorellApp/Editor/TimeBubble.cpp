/*
 * Builds the hover panel from a column of picture, time and optional note, and updates each part
 * on its own. The picture's size is settled at construction, so a new frame only repaints. A note
 * that appears, changes or goes alters the column's height, so the column and then the panel are
 * fitted again.
 */
#include "VorellApp/Editor/TimeBubble.h"

#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double pictureHeight = 84;

// The frame picture: rounded, clipped, on the film's well, the image scaled to fit.
class BubblePicture : public QWidget {
public:
  QImage image;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(rounded);
    painter.fillPath(rounded, softFillColor().current());
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    // Keeps the image's proportions: 440 × 330 in a 149 × 84 picture is drawn 112 × 84, with the
    // fill showing at both sides. With no image, the fill alone remains.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, image);
  }
};

QLabel* makeLabel(double size, double weight) {
  auto* label = new QLabel;
  label->setFont(interfaceFont(true, currentInterfaceLanguage(), size, weight));
  label->setAlignment(Qt::AlignCenter);
  setTextColor(label, primaryTextColor());
  return label;
}

}  // namespace

QSizeF TimeBubble::pictureSize(double aspect) {
  // An aspect of 0.5 gives 42, raised to 60; 2 gives 168; 3 gives 252, cut to 220 below. The
  // finite test comes first so that NaN and infinity take the 16:9 width.
  const double width =
      std::isfinite(aspect) && aspect > 0 ? std::max(pictureHeight * aspect, 60.0) : pictureHeight * 16.0 / 9.0;
  return {std::min(width, 220.0), pictureHeight};
}

TimeBubble::TimeBubble(double aspect) : pictureSize_(pictureSize(aspect)) {
  auto* picture = new BubblePicture;
  picture->setObjectName(QStringLiteral("timeBubblePicture"));
  picture->setFixedSize(pictureSize_.toSize());
  picture_ = picture;
  label_ = makeLabel(11.5, FontWeight::semibold);
  label_->setObjectName(QStringLiteral("timeBubbleLabel"));
  noteLabel_ = makeLabel(11, FontWeight::medium);
  noteLabel_->setObjectName(QStringLiteral("timeBubbleNote"));
  noteLabel_->hide();

  column_ = new QWidget;
  auto* layout = new QVBoxLayout(column_);
  layout->setSpacing(5);
  layout->setContentsMargins(7, 7, 7, 6);
  layout->addWidget(picture_, 0, Qt::AlignHCenter);
  layout->addWidget(label_);
  layout->addWidget(noteLabel_);
  column_->adjustSize();

  panel_ = makeGlassPanel(column_, hintFillColor(), 14, false);
  panel_->setObjectName(QStringLiteral("timeBubble"));
}

TimeBubble::~TimeBubble() {
  delete panel_.data();
}

QString TimeBubble::timeText() const {
  return label_->text();
}

void TimeBubble::setTimeText(const QString& text) {
  // No refit here: the panel keeps its size while the time runs. The column is never narrower than
  // the picture and its margins, 60 + 14 = 74 points at least.
  label_->setText(text);
}

std::optional<QString> TimeBubble::noteText() const {
  // The label's own hidden flag records whether there is a note; isVisible would also be false
  // whenever the whole panel is hidden.
  if (noteLabel_->isHidden()) return std::nullopt;
  return noteLabel_->text();
}

void TimeBubble::setNote(const std::optional<QString>& text) {
  // These two returns skip a note that would stay the same, so moving along the timeline does not
  // refit the panel each time.
  if (noteLabel_->isHidden() && !text) return;
  if (!noteLabel_->isHidden() && text && noteLabel_->text() == *text) return;
  noteLabel_->setText(text.value_or(QString()));
  noteLabel_->setHidden(!text);
  column_->adjustSize();
  if (panel_) fitGlassPanel(panel_, column_);
  ++refits_;
}

void TimeBubble::setPicture(const QImage& image) {
  // The cast holds because the constructor puts nothing but a BubblePicture here; the header knows
  // it only as a QWidget.
  static_cast<BubblePicture*>(picture_)->image = image;
  picture_->update();
}

QImage TimeBubble::image() const {
  return static_cast<BubblePicture*>(picture_)->image;
}

bool TimeBubble::isShowing() const {
  return panel_ && panel_->isVisible();
}

}  // namespace Vorell
