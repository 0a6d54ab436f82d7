#include "VorellApp/Interface/GlassField.h"

#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace Vorell {

namespace {
constexpr int stripSpacing = 6;

// While it is not being edited, a text longer than the field shows its start
// cut with an ellipsis at the tail; while editing it scrolls within its line.
class TailCutLineEdit : public QLineEdit {
protected:
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect inside = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                             .marginsRemoved(textMargins())
                             .adjusted(horizontalMargin, 0, -horizontalMargin, 0);
    if (hasFocus() || text().isEmpty() || fontMetrics().horizontalAdvance(text()) <= inside.width()) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(inside, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter),
                     fontMetrics().elidedText(text(), Qt::ElideRight, inside.width()));
  }

private:
  // The gap a line edit keeps between its frame and its text.
  static constexpr int horizontalMargin = 2;
};

}  // namespace

GlassField::GlassField(const QString& placeholder, double width, QWidget* parent)
    : QWidget(parent), field_(new TailCutLineEdit), strip_(nullptr) {
  setObjectName(QStringLiteral("glassField"));
  field_->setObjectName(QStringLiteral("glassFieldText"));
  field_->setFrame(false);
  // Digits keep their width so a colour code does not shift while it is typed.
  field_->setFont(interfaceFont(true, currentInterfaceLanguage(), 13, FontWeight::medium));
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

void GlassField::setText(const QString& text) {
  field_->setText(text);
}

}  // namespace Vorell
