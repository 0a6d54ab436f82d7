#include "Interface/GlassField.h"

#include "Interface/Glass.h"
#include "Interface/GlassBuilders.h"
#include "Interface/GlassPiece.h"
#include "Interface/InterfaceColors.h"
#include "Interface/TextColors.h"
#include "Phrases/InterfaceFont.h"
#include "Phrases/PhraseChooser.h"

#include <QKeyEvent>

#include <cmath>

namespace Vorell {

namespace {
constexpr double mediumWeight = 0.23;
constexpr int stripSpacing = 6;
}  // namespace

GlassField::GlassField(const QString& placeholder, double width, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit), strip_(nullptr) {
  setObjectName(QStringLiteral("glassField"));
  field_->setObjectName(QStringLiteral("glassFieldText"));
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Digits keep their width so a colour code does not shift while it is typed.
  field_->setFont(interfaceFont(true, currentInterfaceLanguage(), 13, mediumWeight));
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(palette);
  setTextColor(field_, primaryTextColor());
  setPlaceholderColor(field_, faintTextColor());
  field_->setPlaceholderText(placeholder);
  field_->setAccessibleName(placeholder);
  field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(field_, &QLineEdit::textEdited, this, [this] {
    if (onChange) onChange();
  });
  field_->installEventFilter(this);

  strip_ = makeGlassStrip({field_}, stripSpacing, sideInset);
  pinToEdges(strip_, this, 0);
  setFixedSize(static_cast<int>(std::round(width)), stripHeight);
}

bool GlassField::eventFilter(QObject* watched, QEvent* event) {
  // Return is consumed even without a commit closure, so it never reaches a
  // window's default button; editing goes on.
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (onCommit) onCommit();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void GlassField::setText(const QString& text) { field_->setText(text); }

}  // namespace Vorell
