/*
 * Assembles ready-made controls by nesting plain widgets with layouts inside glass pieces. Strips
 * and settings cards share one card helper, which fixes their colour and corner radius; a bar puts
 * insets around a row and can drag its window. Each widget builder returns the outermost widget
 * without a parent, so the caller must place it in a tree or delete it.
 */
#include "VorellApp/Interface/GlassBuilders.h"

#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/GlassTogether.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SheetFill.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/TitleBand.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Vorell {

namespace {

constexpr int stripHeight = 32;
constexpr double glassCornerRadius = 16;

// A glass piece whose fill is the usual glass colour at radius 16, holding `inside`.
GlassPiece* glassCard(QWidget* inside) {
  // The nesting runs piece, fill, inside: the piece is what the builders name, size and hand on.
  auto* piece = new GlassPiece(false, glassCornerRadius);
  auto* fill = new GlassFill(glassFillColor());
  // Given explicitly, so that the fill never rounds itself into a capsule.
  fill->setCornerRadius(glassCornerRadius);
  fill->update();
  pinToEdges(inside, fill, 0);
  piece->setContentView(fill);
  return piece;
}

// The bar divider draws its own rounded face in the divider colour.
class BarDivider : public QWidget {
public:
  BarDivider() {
    setObjectName(QStringLiteral("barDivider"));
    setFixedSize(3, 18);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dividerColor().current());
    // Half the width of 3, so both ends are half circles.
    painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
  }
};

}  // namespace

GlassPiece* makeGlassStrip(const std::vector<QWidget*>& views, int spacing, int sideInset) {
  auto* stack = new QWidget;
  stack->setObjectName(QStringLiteral("glassStripRow"));
  auto* row = new QHBoxLayout(stack);
  row->setContentsMargins(sideInset, 0, sideInset, 0);
  row->setSpacing(spacing);
  for (QWidget* view : views) row->addWidget(view);
  GlassPiece* piece = glassCard(stack);
  piece->setObjectName(QStringLiteral("glassStrip"));
  // At 32 high the shared radius of 16 is exactly half, which makes the strip's ends round.
  piece->setFixedHeight(stripHeight);
  return piece;
}

QWidget* makeGlassBar(QWidget* row, bool dragsWindow, int top, int leading, int bottom, int trailing) {
  // The row's own margins would add to the insets set below.
  if (row->layout()) row->layout()->setContentsMargins(0, 0, 0, 0);
  QSizePolicy policy = row->sizePolicy();
  // Keeps the row at its preferred height when the bar is taller.
  policy.setVerticalPolicy(QSizePolicy::Fixed);
  row->setSizePolicy(policy);

  QWidget* container = dragsWindow ? new TitleBand : new QWidget;
  container->setObjectName(QStringLiteral("glassBar"));
  // A row's spacings mirror with the layout direction, so leading and trailing
  // stay at their ends in a right-to-left language; margins would not.
  auto* line = new QHBoxLayout(container);
  line->setSpacing(0);
  line->setContentsMargins(0, top, 0, bottom);
  line->addSpacing(leading);
  // The stretch gives the row all the width left: a bar 400 wide with leading 12 and trailing 8
  // leaves it 380.
  line->addWidget(row, 1);
  line->addSpacing(trailing);

  if (!usesSystemGlass()) return container;
  auto* together = new GlassTogether;
  together->setContentView(container);
  return together;
}

GlassPiece* makeSheetPiece(QWidget* view, double cornerRadius) {
  // Piece and sheet get the same radius so their outlines coincide.
  auto* piece = new GlassPiece(true, cornerRadius);
  auto* sheet = new SheetFill(cornerRadius);
  pinToEdges(view, sheet, 0);
  piece->setContentView(sheet);
  return piece;
}

QWidget* makeSettingsSection(const QString& title, const std::vector<QWidget*>& rows,
                             const std::optional<QString>& explanation) {
  auto* stack = new QWidget;
  stack->setObjectName(QStringLiteral("settingsRows"));
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(12);
  // Every row fills the card between the side insets.
  for (QWidget* row : rows) {
    // A row that came with a fixed width policy would otherwise stay narrower than the card.
    QSizePolicy policy = row->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    row->setSizePolicy(policy);
    column->addWidget(row);
  }
  GlassPiece* card = glassCard(stack);
  card->setObjectName(QStringLiteral("settingsCard"));

  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("settingsHeading"));
  // A title is shown character for character, even where it looks like markup.
  heading->setTextFormat(Qt::PlainText);
  heading->setFont(interfaceFont(false, currentInterfaceLanguage(), 12, FontWeight::semibold));
  setTextColor(heading, secondaryTextColor());
  auto* headingLine = new QHBoxLayout;
  headingLine->setContentsMargins(0, 0, 0, 0);
  headingLine->setSpacing(6);
  headingLine->addWidget(heading);
  // Only a missing explanation drops the symbol; an empty string still adds one.
  if (explanation) headingLine->addWidget(new InfoButton(*explanation));
  // Takes the spare width, so heading and symbol stay together at the leading end.
  headingLine->addStretch(1);

  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("settingsSection"));
  auto* sectionColumn = new QVBoxLayout(section);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(6);
  sectionColumn->addLayout(headingLine);
  sectionColumn->addWidget(card);
  return section;
}

QWidget* makeBarDivider() {
  return new BarDivider;
}

QSizeF squareOfShorterSide(double first, double second) {
  // For 40 and 24 this gives 24 by 24.
  const double side = std::min(first, second);
  return {side, side};
}

}  // namespace Vorell
