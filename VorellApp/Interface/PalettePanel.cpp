/*
 * Builds a panel of colour swatches, with an optional field for typing a colour code, and reports
 * a choice through onChoose. Swatch presses and committed codes both end in that one callback;
 * typing alone only updates the preview. The constructor adds everything from top to bottom and
 * fixes the panel's size last, since the size hint counts only what has been added by then. Which
 * swatch is marked is decided while building, so a later change of colour needs a new panel or
 * another call to setChosen.
 */
#include "VorellApp/Interface/PalettePanel.h"

#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Marks/ColorPalette.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Vorell {

namespace {

constexpr int edgeInset = 12;
constexpr int itemSpacing = 6;
constexpr int titleSpacing = 10;
constexpr int swatchSpacing = 3;
constexpr int codeRowSpacing = 8;
constexpr double codeFieldWidth = 112;

}  // namespace

PalettePanel::PalettePanel(const std::vector<RGBAColor>& recent, const std::optional<RGBAColor>& custom, bool typing,
                           std::function<void(const RGBAColor&)> choose, QWidget* parent)
    : QWidget(parent), onChoose(std::move(choose)), preview_(new ColorSwatch(MarkColor::white, previewSide)) {
  setObjectName(QStringLiteral("colorPalette"));
  auto* column = new QVBoxLayout;
  column->setContentsMargins(edgeInset, edgeInset, edgeInset, edgeInset);
  // Spacing is added item by item: a section title stands further from what is above it.
  column->setSpacing(0);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("colorPaletteStack"));
  content->setLayout(column);
  pinToEdges(content, this, 0);

  // With no recent colours the title, the row and their spacing are all left out, and the palette
  // title moves to the top.
  if (!recent.empty()) {
    column->addWidget(sectionTitle(phrased(u"最近用過", u"Used lately")), 0, Qt::AlignLeft);
    column->addSpacing(itemSpacing);
    addSwatchRow(column, recent, custom, QStringLiteral("recentSwatch"));
    column->addSpacing(titleSpacing);
  }
  column->addWidget(sectionTitle(phrased(u"調色盤", u"Palette")), 0, Qt::AlignLeft);
  const auto& rows = ColorPalette::swatchRows();
  for (const auto& row : rows) {
    column->addSpacing(itemSpacing);
    addSwatchRow(column, row, custom, QStringLiteral("gridSwatch"));
  }

  preview_->setObjectName(QStringLiteral("colorCodePreview"));
  preview_->setEnabled(true);
  preview_->hide();
  // The row keeps room for the preview, so the panel's size never changes while typing.
  QSizePolicy keepsRoom = preview_->sizePolicy();
  // Has to be set before the size is fixed at the end: a hidden widget normally takes no room in a
  // layout.
  keepsRoom.setRetainSizeWhenHidden(true);
  preview_->setSizePolicy(keepsRoom);
  if (typing) {
    column->addSpacing(titleSpacing);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(codeRowSpacing);
    codeRow->addWidget(sectionTitle(phrased(u"色碼", u"Color code")));
    // The field exists only when typing is on. codeChanged and codeCommitted use it without a null
    // test, so they may be called only on a panel that has it.
    codeField_ = new GlassField(QStringLiteral("#FF6A00"), codeFieldWidth);
    codeField_->setObjectName(QStringLiteral("colorCodeField"));
    codeField_->onChange = [this] { codeChanged(); };
    codeField_->onCommit = [this] { codeCommitted(); };
    codeRow->addWidget(codeField_);
    codeRow->addWidget(preview_);
    codeRow->addStretch();
    column->addLayout(codeRow);
  } else {
    // The preview is created in either case. Here no layout takes it in, so the panel must become
    // its parent to delete it; it stays hidden.
    preview_->setParent(this);
  }
  // The panel keeps the size of everything it holds: it shows in a popover of that size.
  setFixedSize(sizeHint());
}

// The label has no parent until the layout it is added to gives it one.
QLabel* PalettePanel::sectionTitle(const QString& title) {
  auto* label = new QLabel(title);
  label->setObjectName(QStringLiteral("paletteSectionTitle"));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 11, FontWeight::semibold));
  setTextColor(label, secondaryTextColor());
  return label;
}

void PalettePanel::addSwatchRow(QBoxLayout* column, const std::vector<RGBAColor>& colors,
                                const std::optional<RGBAColor>& custom, const QString& objectName) {
  auto* row = new QHBoxLayout;
  row->setSpacing(swatchSpacing);
  for (const RGBAColor& color : colors) {
    auto* swatch = new ColorSwatch(color, swatchSide);
    swatch->setObjectName(objectName);
    // Compared by value, so a colour found both among the recent ones and in the grid is marked in
    // both places. Without a custom colour none is marked.
    swatch->setChosen(custom && *custom == color);
    connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { swatchPressed(swatch); });
    row->addWidget(swatch);
  }
  // Takes up the spare width, so a row with fewer swatches stays at the leading edge with its gaps
  // unchanged.
  row->addStretch();
  column->addLayout(row);
}

void PalettePanel::swatchPressed(const ColorSwatch* swatch) {
  if (onChoose) onChoose(swatch->color());
}

// Runs on each change of the text. A half-typed code is normal here, so one that cannot be read
// only hides the preview, without a beep.
void PalettePanel::codeChanged() {
  const auto color = ColorPalette::colorFromHex(codeField_->field()->text().toStdString());
  if (!color) {
    preview_->hide();
    return;
  }
  preview_->setColor(*color);
  preview_->show();
}

// Reads the text afresh instead of taking the preview's colour, which may be left over from an
// earlier code. An unreadable code beeps, stays in the field and chooses nothing.
void PalettePanel::codeCommitted() {
  const auto color = ColorPalette::colorFromHex(codeField_->field()->text().toStdString());
  if (!color) {
    systemBeep();
    return;
  }
  if (onChoose) onChoose(*color);
}

}  // namespace Vorell
