/*
 * Stacks a glass button, its caption and its shortcut text in one column, and lets a left press
 * anywhere on that column work the button. setCaption sets the texts, visibility, fonts and
 * colours together. Changes of look come back to it through followAppearance with the stored
 * caption and detail, and restyling_ keeps it from being started again while it runs.
 */
#include "VorellApp/Interface/CaptionedButton.h"

#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double haloBlurRadius = 3;
constexpr double leastCaptionWidth = 58;
constexpr double captionAllowance = 4;

// Shared with widestCaptionWidth, so captions are measured in the font they are shown in.
const QFont& captionFont(bool floats) {
  return interfaceFont(false, currentInterfaceLanguage(), CaptionedButton::captionSize,
                       floats ? FontWeight::semibold : FontWeight::medium);
}

// A halo keeps the text legible over whatever lies behind a floating caption.
void setHalo(QWidget* label, const QColor& color) {
  // The cast gives null both for no effect and for one of another kind; setting the new halo then
  // replaces whatever was there. An existing halo is only adjusted.
  auto* halo = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
  if (!halo) {
    halo = new QGraphicsDropShadowEffect(label);
    label->setGraphicsEffect(halo);
  }
  halo->setBlurRadius(haloBlurRadius);
  halo->setOffset(0, 0);
  halo->setColor(color);
}

void setFixedTextColor(QWidget* label, const QColor& color) {
  QPalette palette = label->palette();
  // Set for all colour groups, so the text looks the same in an inactive window or when disabled.
  palette.setColor(QPalette::All, QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace

CaptionedButton::CaptionedButton(GlassButton* button, bool floats, std::optional<double> width, QWidget* parent)
    : QWidget(parent),
      button_(button),
      words_(new ElidedLabel),
      keys_(new ElidedLabel),
      gap_(new QSpacerItem(0, buttonToCaption, QSizePolicy::Minimum, QSizePolicy::Fixed)),
      floats_(floats) {
  setObjectName(QStringLiteral("captionedButton"));
  words_->setObjectName(QStringLiteral("captionWords"));
  keys_->setObjectName(QStringLiteral("captionKeys"));
  for (ElidedLabel* label : {words_, keys_}) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A press on the texts belongs to the captioned button, which passes it on.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(button->glass(), 0, Qt::AlignHCenter);
  column->addItem(gap_);
  column->addWidget(words_);
  column->addWidget(keys_);
  // The stretch takes up spare height, which keeps the button and texts at the top.
  column->addStretch(1);

  button->setTipAnchor(this);
  if (width) setFixedWidth(static_cast<int>(std::round(*width)));
  setCaption(std::nullopt, std::nullopt);
}

void CaptionedButton::setCaption(const std::optional<QString>& caption, const std::optional<QString>& detail) {
  // followAppearance passes these same members in, so the parameters may refer to caption_ and
  // detail_. Clearing the members before reading the parameters would lose the texts.
  caption_ = caption;
  detail_ = detail;
  restyling_ = true;
  words_->setVisible(caption.has_value());
  keys_->setVisible(caption.has_value() && detail.has_value());
  // The button stands 3 points above a caption; without one nothing follows it.
  gap_->changeSize(0, caption ? buttonToCaption : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // A spacer's changeSize does not tell the layout, which would otherwise keep its cached sizes.
  if (layout()) layout()->invalidate();

  words_->setFont(captionFont(floats_));
  keys_->setFont(interfaceFont(false, currentInterfaceLanguage(), keysSize, FontWeight::regular));
  if (floats_) {
    // Light text goes with the dark look, so a lightText_ of true selects the dark variants, false
    // the light ones, and none leaves it to the desktop.
    const bool dark = lightText_.value_or(currentAppearance() == StandardAppearance::dark ||
                                          currentAppearance() == StandardAppearance::darkHighContrast);
    const QColor halo = resolvedColor(floatingHaloColor(), dark);
    setHalo(words_, halo);
    setHalo(keys_, halo);
    setFixedTextColor(words_, resolvedColor(floatingCaptionColor(), dark));
    setFixedTextColor(keys_, resolvedColor(floatingKeysColor(), dark));
  } else {
    setTextColor(words_, primaryTextColor());
    setTextColor(keys_, secondaryTextColor());
  }

  words_->setText(caption.value_or(QString()));
  if (!detail) {
    keys_->setText(QString());
  } else {
    keys_->setText(detail->isEmpty() ? QStringLiteral(" ") : *detail);
  }
  restyling_ = false;
}

void CaptionedButton::followAppearance() {
  // Floating texts hold fixed colours, and a label's named colour is resolved
  // when given, so both are given again in the new look.
  if (caption_ || !floats_) setCaption(caption_, detail_);
}

void CaptionedButton::setLightText(std::optional<bool> light) {
  // None and false differ here: going from none to false still restyles, even if the desktop is
  // light already.
  if (lightText_ == light) return;
  lightText_ = light;
  // The button's glass and symbol stand on the same backdrop as the caption.
  button_->setDarkLook(light);
  followAppearance();
}

void CaptionedButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && !restyling_) followAppearance();
}

bool CaptionedButton::event(QEvent* event) {
  if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == appearanceChangeEvent()) && !restyling_) {
    followAppearance();
  }
  return QWidget::event(event);
}

void CaptionedButton::mousePressEvent(QMouseEvent* event) {
  // A press on the caption or on the column's empty space presses the button.
  if (event->button() != Qt::LeftButton || !button_->isEnabled()) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Only the pressed look is set here; the click waits for the release. Accepting the press makes
  // the release arrive at this widget.
  button_->setDown(true);
  event->accept();
}

// A release outside the column cancels the press: the button comes up without a click. The click
// is the last step, so nothing here is used after the button's handlers have run.
void CaptionedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !button_->isDown()) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  button_->setDown(false);
  event->accept();
  if (rect().contains(event->position().toPoint())) button_->click();
}

// Each width is rounded up before comparing: 40.2 and 61.3 become 41 and 62, which gives 62 + 4 =
// 66. An empty list gives 58. The floats flag must match the buttons', since the two fonts differ
// in weight.
double widestCaptionWidth(const QStringList& captions, bool floats) {
  const QFontMetricsF metrics(captionFont(floats));
  double widest = 0;
  for (const QString& caption : captions) widest = std::max(widest, std::ceil(metrics.horizontalAdvance(caption)));
  return std::max(leastCaptionWidth, widest + captionAllowance);
}

}  // namespace Vorell
