#include "VorellApp/Interface/ChoiceMenu.h"

#include "VorellApp/Interface/GlassPainting.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double leadingInset = 10;
// The chevrons' column at the trailing end, with its gap before the title.
constexpr double chevronColumn = 24;
constexpr double chevronHalfWidth = 3.5;
constexpr double chevronHeight = 3;

// The pair of chevrons, one up and one down, centred on the point.
QPainterPath chevrons(const QPointF& centre) {
  QPainterPath path;
  path.moveTo(centre.x() - chevronHalfWidth, centre.y() - 2);
  path.lineTo(centre.x(), centre.y() - 2 - chevronHeight);
  path.lineTo(centre.x() + chevronHalfWidth, centre.y() - 2);
  path.moveTo(centre.x() - chevronHalfWidth, centre.y() + 2);
  path.lineTo(centre.x(), centre.y() + 2 + chevronHeight);
  path.lineTo(centre.x() + chevronHalfWidth, centre.y() + 2);
  return path;
}

}  // namespace

ChoiceMenu::ChoiceMenu(const QStringList& items, int selected, std::function<void(int)> handler, QWidget* parent)
    : QComboBox(parent), handler_(std::move(handler)) {
  setObjectName(QStringLiteral("choiceMenu"));
  setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::medium));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  addItems(items);
  setCurrentIndex(selected >= 0 && selected < count() ? selected : -1);
  // Only the user's choice is reported, not a change made by the program.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (handler_) handler_(index);
  });
}

QSize ChoiceMenu::sizeHint() const {
  // As wide as the widest title's real layout, so no title is cut once chosen.
  const QFontMetricsF metrics(font());
  double widest = 0;
  for (int index = 0; index < count(); ++index) widest = std::max(widest, metrics.horizontalAdvance(itemText(index)));
  return {static_cast<int>(std::ceil(leadingInset + widest + chevronColumn)), faceHeight};
}

QSize ChoiceMenu::minimumSizeHint() const {
  return sizeHint();
}

void givePopoverColors(QWidget* list) {
  QPalette colors = list->palette();
  QColor face = hintFillColor().current();
  face.setAlpha(255);
  for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) colors.setColor(role, face);
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    colors.setColor(role, popoverPrimaryTextColor().current());
  }
  colors.setColor(QPalette::Highlight, accentColor().current());
  colors.setColor(QPalette::HighlightedText, onColorForeground().current());
  list->setPalette(colors);
}

void ChoiceMenu::showPopup() {
  // The list takes the popovers' colours as they are now.
  givePopoverColors(view());
  view()->setFont(font());
  if (QWidget* list = view()->window(); list && list != window()) givePopoverColors(list);
  QComboBox::showPopup();
}

void ChoiceMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF face = QRectF(0, (height() - faceHeight) / 2.0, width(), faceHeight).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath body = GlassPainting::roundedRect(face, cornerRadius);
  painter.fillPath(body, keyCapFillColor().current());
  painter.setPen(QPen(hasFocus() ? accentColor().current() : keyCapEdgeColor().current(), 1));
  painter.drawPath(body);

  // Measured from the whole width, as the size hint is, so a title that fits is never cut.
  const QRectF titleArea(leadingInset, face.top(), width() - leadingInset - chevronColumn, face.height());
  painter.setFont(font());
  painter.setPen(primaryTextColor().current());
  const QString title = QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, titleArea.width());
  painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter, title);

  QPen chevronPen(secondaryTextColor().current(), 1.5);
  chevronPen.setCapStyle(Qt::RoundCap);
  chevronPen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(chevronPen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(chevrons(QPointF(face.right() - chevronColumn / 2, face.center().y())));
}

}  // namespace Vorell
